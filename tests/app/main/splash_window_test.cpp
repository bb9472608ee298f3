/*
 * Tests Tlogo_flash, the splash window whose opacity two timers drive. The 30 ms timer steps the
 * alpha, and the 2000 ms timer holds the window at full opacity. The timer slots are called
 * directly instead of waiting on the timers. ShownAlpha turns the window opacity back into a 0 to
 * 255 value for comparison. Clicks on the picture are simulated with synthetic mouse events sent
 * to its child widget.
 */
#include "app/main/splash_window.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cmath>

#include "app_test_support.h"

namespace {

int ShownAlpha(const vm::Tlogo_flash& splash) {
  // This rounds to the nearest value, so floating-point error in the opacity cannot shift a step
  // down by one.
  return static_cast<int>(std::lround(splash.windowOpacity() * 255.0));
}

TEST(SplashWindow, TimersDriveTheOpacityUntilItCloses) {
  vmtest::AppForWindows();
  vm::Tlogo_flash splash;
  EXPECT_EQ(splash.Timer1().interval(), 30);
  EXPECT_EQ(splash.Timer2().interval(), 2000);
  EXPECT_FALSE(splash.Timer1().isActive());
  splash.show();
  EXPECT_TRUE(splash.Timer1().isActive());

  for (int expected = 0; expected <= 255; expected += 15) {
    splash.Timer1Timer();
    EXPECT_EQ(ShownAlpha(splash), expected);
  }
  splash.Timer1Timer();  // clamps: the hold timer takes over
  EXPECT_FALSE(splash.Timer1().isActive());
  EXPECT_TRUE(splash.Timer2().isActive());
  splash.Timer2Timer();
  splash.Timer1Timer();  // clamps again: second hold
  EXPECT_TRUE(splash.Timer2().isActive());
  splash.Timer2Timer();
  // The fall goes down by 10 from 245. The step that shows 5 also hides the window, which is why
  // visibility is asserted before each call.
  for (int expected = 245; expected >= 5; expected -= 10) {
    ASSERT_TRUE(splash.isVisible());
    splash.Timer1Timer();
    EXPECT_EQ(ShownAlpha(splash), expected);
  }
  EXPECT_FALSE(splash.isVisible()) << "the last fall step closes the splash";
  EXPECT_FALSE(splash.Timer1().isActive());
}

TEST(SplashWindow, ClickOnThePictureDuringTheRiseStartsTheFall) {
  vmtest::AppForWindows();
  vm::Tlogo_flash splash;
  splash.show();
  splash.Timer1Timer();
  QWidget* image = splash.findChild<QWidget*>("Image1");
  ASSERT_NE(image, nullptr);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // A press on the Image1 child jumps straight to full opacity. The release then finds the hold
  // running and starts the fall.
  QApplication::sendEvent(image, &press);
  EXPECT_EQ(ShownAlpha(splash), 255);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(image, &release);
  EXPECT_TRUE(splash.Timer1().isActive());
  EXPECT_FALSE(splash.Timer2().isActive());
  EXPECT_TRUE(splash.Fade().FadingOut());
}

}  // namespace
