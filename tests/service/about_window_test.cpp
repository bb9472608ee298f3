/*
 * Tests the About window. It shows version 2.0, matching the program constant, at a fixed size of
 * 375 by 240. A left-button release on each of the two link labels opens the support mail link,
 * then the home page, through the installed shell. Hovering a link shows the hover colour and
 * leaving restores the normal one.
 */
#include "service/about_window.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QMouseEvent>
#include <vector>

#include "platform/fake_shell.h"
#include "platform/shell.h"
#include "service/service_test_app.h"
#include "service/web_links.h"

namespace {

using vmtest::RecordingShell;

TEST(AboutWindow, ShowsTheVersionAndOpensTheLinks) {
  vmtest::WidgetApp();
  auto shell = std::make_shared<RecordingShell>();
  // Installs the recording shell globally so that link clicks can be seen; it is removed at the
  // end so later tests find no shell.
  vm::SetShell(shell);
  vm::TForm_About about;
  EXPECT_EQ(about.findChild<QLabel*>("ver")->text(), "2.0");
  EXPECT_EQ(std::string(vm::kProgramVersion), "2.0");
  EXPECT_EQ(about.size(), QSize(375, 240));

  for (const char* name : {"Label1", "Label2"}) {
    QLabel* link = about.findChild<QLabel*>(name);
    // Only a release is sent, which is enough to open the link; the order Label1 then Label2 gives
    // mail first, then the home page.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link, &release);
  }
  EXPECT_EQ(shell->opened, (std::vector<std::string>{std::string("mailto:") + vm::kSupportEmail,
                                                     std::string(vm::kHomePage)}));
  vm::SetShell(nullptr);
}

TEST(AboutWindow, HoveringALinkLightensIt) {
  vmtest::WidgetApp();
  vm::TForm_About about;
  QLabel* link = about.findChild<QLabel*>("Label1");
  auto color = [&] { return link->palette().color(QPalette::WindowText); };
  // Polishing first makes the palette final before the colour is compared.
  about.ensurePolished();
  link->ensurePolished();
  EXPECT_EQ(color(), vm::TForm_About::kLinkColor);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(link, &enter);
  link->ensurePolished();
  EXPECT_EQ(color(), vm::TForm_About::kLinkHoverColor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  link->ensurePolished();
  EXPECT_EQ(color(), vm::TForm_About::kLinkColor);
}

}  // namespace
