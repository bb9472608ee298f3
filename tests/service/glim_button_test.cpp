/*
 * Tests the picture button, which shows one frame of a horizontal strip of four frames: rest,
 * hover, pressed and disabled, in that order. SetPicture sizes the button to one frame and turns
 * the fade on. A press shows the pressed frame, a release shows hover and emits clicked, and
 * leaving starts a fade-out. While disabled the button shows its disabled frame and ignores the
 * mouse coming and going. Space and Enter press it, and only keyboard focus draws a frame.
 * TGlimImage is also checked to report enter and leave with itself as the sender.
 */
#include "service/glim_button.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "service/glim_image.h"
#include "service/service_test_app.h"

namespace {

// Four flat frames, each its own colour, so a shown frame is known by its pixel.
const QColor kFrameColors[4] = {QColor(10, 20, 30), QColor(200, 210, 220), QColor(90, 0, 0),
                                QColor(128, 128, 128)};

// Each frame takes w/4 columns; for 132 that is 33. Any leftover columns when w does not divide by
// 4 are left unset.
QImage Strip(int w, int h) {
  QImage strip(w, h, QImage::Format_RGB888);
  for (int f = 0; f < 4; ++f)
    for (int y = 0; y < h; ++y)
      for (int x = f * (w / 4); x < (f + 1) * (w / 4); ++x) strip.setPixelColor(x, y, kFrameColors[f]);
  return strip;
}

QColor Shown(const vm::TGlimButton& button) {
  // Pixel (1, 1) lies inside the frame, and its colour tells which of the four frames is shown.
  return button.CurrentImage().pixelColor(1, 1);
}

void Send(QWidget& w, QEvent::Type type) {
  if (type == QEvent::Enter) {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&w, &e);
  } else if (type == QEvent::Leave) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
  } else {
    // A press carries the left button among the held buttons; a release carries none.
    QMouseEvent e(type, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
  }
}

class GlimButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { vmtest::WidgetApp(); }
};

TEST_F(GlimButtonTest, PictureSizesTheButtonToOneFrameAndTurnsTheFadeOn) {
  vm::TGlimButton button;
  // Without a picture the button keeps a 105 by 105 size and no fade.
  EXPECT_EQ(button.size(), QSize(105, 105));
  EXPECT_FALSE(button.Ani());
  button.SetPicture(Strip(132, 31));
  // One frame of a 132 by 31 strip is 132/4 = 33 wide and the full 31 high.
  EXPECT_EQ(button.size(), QSize(33, 31));
  EXPECT_TRUE(button.Ani());
  EXPECT_EQ(Shown(button), kFrameColors[0]);
}

TEST_F(GlimButtonTest, PressAndReleaseShowPressedThenHoverAndClick) {
  vm::TGlimButton button;
  button.SetPicture(Strip(132, 31));
  int clicks = 0;
  QObject::connect(&button, &vm::TGlimButton::clicked, [&] { ++clicks; });
  Send(button, QEvent::MouseButtonPress);
  EXPECT_EQ(Shown(button), kFrameColors[2]);
  Send(button, QEvent::MouseButtonRelease);
  // After the release the mouse is still over the button, so the hover frame is shown.
  EXPECT_EQ(Shown(button), kFrameColors[1]);
  EXPECT_EQ(clicks, 1);
  Send(button, QEvent::Leave);
  // Leaving starts the fade timer, running out toward the rest frame.
  EXPECT_TRUE(button.FadeTimer().isActive());
  EXPECT_TRUE(button.Fade().FadingOut());
}

TEST_F(GlimButtonTest, DisabledButtonShowsItsFrameAndIgnoresTheMouseComingAndGoing) {
  vm::TGlimButton button;
  button.SetPicture(Strip(132, 31));
  int entered = 0;
  QObject::connect(&button, &vm::TGlimButton::mouseEntered, [&] { ++entered; });
  button.setEnabled(false);
  EXPECT_EQ(Shown(button), kFrameColors[3]);
  Send(button, QEvent::Enter);
  Send(button, QEvent::Leave);
  EXPECT_EQ(entered, 0);
  // A Leave while disabled starts no fade.
  EXPECT_FALSE(button.FadeTimer().isActive());
  EXPECT_EQ(Shown(button), kFrameColors[3]);
}

TEST_F(GlimButtonTest, ButtonWithoutPictureTakesMouseEvents) {
  vm::TGlimButton button;
  for (QEvent::Type t : {QEvent::Enter, QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::Leave})
    Send(button, t);
  EXPECT_TRUE(button.CurrentImage().isNull());
  // Grabbing a button with no picture paints without failing.
  button.grab();  // paints nothing, fails nothing
}

TEST_F(GlimButtonTest, GlimImageReportsEnterAndLeaveWithItself) {
  vm::TGlimImage image;
  QObject* entered = nullptr;
  QObject* left = nullptr;
  QObject::connect(&image, &vm::TGlimImage::MouseEnter, [&](QObject* s) { entered = s; });
  QObject::connect(&image, &vm::TGlimImage::MouseLeave, [&](QObject* s) { left = s; });
  Send(image, QEvent::Enter);
  Send(image, QEvent::Leave);
  EXPECT_EQ(entered, &image);
  EXPECT_EQ(left, &image);
}

}  // namespace

namespace {

// Disabled under the mouse, the button never saw the mouse leave.
TEST_F(GlimButtonTest, ButtonDisabledWhileHoveredComesBackAtRest) {
  for (bool ani : {false, true}) {
    vm::TGlimButton button;
    button.SetPicture(Strip(132, 31));
    button.SetAni(ani);
    Send(button, QEvent::Enter);
    while (button.FadeTimer().isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_EQ(Shown(button), kFrameColors[1]) << ani;
    button.setEnabled(false);
    Send(button, QEvent::Leave);  // ignored while disabled
    button.setEnabled(true);
    // Back on, the button shows the rest frame with no fade running, though the Leave was never
    // acted on.
    EXPECT_EQ(Shown(button), kFrameColors[0]) << ani;
    EXPECT_FALSE(button.FadeTimer().isActive());
  }
}

TEST_F(GlimButtonTest, KeyboardFocusAndSpaceOrEnterPressIt) {
  vm::TGlimButton button;
  button.SetPicture(Strip(132, 31));
  EXPECT_TRUE(button.focusPolicy() & Qt::TabFocus);
  int clicks = 0;
  QObject::connect(&button, &vm::TGlimButton::clicked, [&] { ++clicks; });
  for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_A}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
  }
  // Space, Return and Enter each click once; Key_A does not, so the count is 3.
  EXPECT_EQ(clicks, 3);
}

// The keyboard's focus is drawn on the picture; a click's focus is not.
TEST_F(GlimButtonTest, KeyboardFocusDrawsAFrame) {
  QWidget window;
  auto* other = new QWidget(&window);
  other->setFocusPolicy(Qt::StrongFocus);
  auto* button = new vm::TGlimButton(&window);
  button->SetPicture(Strip(132, 31));
  window.show();
  window.activateWindow();
  // Showing and activating the window lets widgets in it take focus.
  QApplication::processEvents();
  other->setFocus();
  // The picture as drawn with focus elsewhere, used as the baseline.
  const QImage unfocused = button->grab().toImage();
  const struct {
    Qt::FocusReason reason;
    bool framed;
  } cases[] = {{Qt::TabFocusReason, true}, {Qt::BacktabFocusReason, true}, {Qt::MouseFocusReason, false}};
  for (const auto& c : cases) {
    other->setFocus();
    button->setFocus(c.reason);
    ASSERT_TRUE(button->hasFocus());
    // Tab and Backtab focus change the drawn picture; mouse focus leaves it equal to the baseline.
    EXPECT_EQ(button->grab().toImage() != unfocused, c.framed) << c.reason;
  }
  other->setFocus();
  // Once focus moves away the picture matches the baseline again.
  EXPECT_EQ(button->grab().toImage(), unfocused);
}

}  // namespace
