/*
 * Tests that TPreviewer opens an always-on-top preview window sized to the first picture and
 * titled with its time. Later pictures keep that size, and kNoTime shows as N/A. Once the window
 * is closed, ShowPicture returns false and reports Closed.
 */
#include "app/previewer/previewer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "common/main_thread.h"
#include "common/text_format.h"
#include "service/service_test_app.h"

namespace {

TEST(Previewer, ShowsPicturesUntilTheWindowIsClosed) {
  vmtest::WidgetApp();
  vm::TPreviewer previewer;
  vm::TBitmap first(64, 48);
  first.Fill(0x0000FF);
  ASSERT_TRUE(previewer.ShowPicture(first, 1, 1500000));
  vm::TPreviewWindow* window = previewer.PreviewForm();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(64, 48));
  // 1500000 is in microseconds: 1.5 s, shown as 00:00:01.500.
  EXPECT_EQ(window->windowTitle(), "00:00:01.500");
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);

  // Another size: drawn from the corner, the window keeps the first size.
  vm::TBitmap second(100, 20);
  ASSERT_TRUE(previewer.ShowPicture(second, 2, vm::kNoTime));
  EXPECT_EQ(window->size(), QSize(64, 48));
  EXPECT_EQ(window->windowTitle(), "N/A");

  window->close();
  EXPECT_FALSE(previewer.ShowPicture(first, 3, 2000000));
  EXPECT_TRUE(previewer.Closed());
  EXPECT_EQ(window->windowTitle(), "N/A");  // nothing drawn any more
}

}  // namespace
