/*
 * SetPicture keeps a four-frame strip, and paintEvent draws the frame that the TGlimFade state
 * names, or a per-byte blend of the normal and hover frames while a fade runs. Mouse enter and
 * leave start the fade, and a 10 ms QTimer feeds it ticks until it reports its timer off. Press
 * and release stop the timer and jump straight to the pressed or hover frame. Space, Return, Enter
 * and Select emit clicked, and focus gained other than by a mouse click draws a dotted frame.
 */
#include "service/glim_button.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "service/focus_frame.h"

namespace vm {

namespace {
constexpr int kFadeIntervalMs = 10;
constexpr int kNewButtonSize = 105;
}  // namespace

TGlimButton::TGlimButton(QWidget* parent) : QWidget(parent) {
  resize(kNewButtonSize, kNewButtonSize);
  fadeTimer_.setInterval(kFadeIntervalMs);
  connect(&fadeTimer_, &QTimer::timeout, this, &TGlimButton::FadeTimerTick);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void TGlimButton::SetPicture(const QImage& strip) {
  // RGB888 gives three bytes per pixel, which the blend in CurrentImage relies on. An empty strip
  // leaves the size and ani_ untouched; a 104×24 strip gives a fixed 26×24 button.
  picture_ = strip.convertToFormat(QImage::Format_RGB888);
  if (picture_.width() > 0 && picture_.height() > 0) {
    setFixedSize(picture_.width() / 4, picture_.height());
    ani_ = true;
  }
  update();
}

QSize TGlimButton::sizeHint() const {
  return size();
}

QImage TGlimButton::Frame(int index) const {
  const int w = picture_.width() / 4;
  if (w <= 0 || picture_.height() <= 0) return QImage();
  // The index picks a quarter of the strip: with a width of 104, w is 26 and frame 1 is copied
  // from x = 26.
  return picture_.copy(index * w, 0, w, picture_.height());
}

QImage TGlimButton::CurrentImage() const {
  if (!isEnabled()) return Frame(gfDisabled);
  const TGlimFade::TView& view = fade_.View();
  if (!view.blend) return Frame(view.frame);
  QImage normal = Frame(gfNormal);
  const QImage hover = Frame(gfHover);
  if (normal.isNull()) return normal;
  QImage out(normal.size(), QImage::Format_RGB888);
  // Each row is blended on its own, since scan lines may be padded beyond width × 3 bytes.
  const std::size_t rowBytes = static_cast<std::size_t>(normal.width()) * 3;
  for (int y = 0; y < normal.height(); ++y)
    GlimBlend(normal.constScanLine(y), hover.constScanLine(y), out.scanLine(y), rowBytes, view.level);
  return out;
}

void TGlimButton::paintEvent(QPaintEvent*) {
  const QImage image = CurrentImage();
  if (image.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, image);
  // keyboardFocus_ is set in focusInEvent, so a button focused by a click shows no frame until the
  // focus comes back by a key.
  if (keyboardFocus_ && hasFocus()) {
    // Drawn here: the program's style frames the focus only after a Tab, and then too
    // faintly for a picture.
    DrawFocusFrame(painter, rect().adjusted(2, 2, -3, -3));
  }
}

void TGlimButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (!event->isAutoRepeat() &&
      (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select)) {
    // The flag stays set until the next left mouse release clears it, so ClickedByKey tells the
    // clicked handler where the click came from.
    clickedByKey_ = true;
    emit clicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TGlimButton::focusInEvent(QFocusEvent* event) {
  // A click says where the focus is by itself.
  keyboardFocus_ = event->reason() != Qt::MouseFocusReason;
  QWidget::focusInEvent(event);
  update();
}

void TGlimButton::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void TGlimButton::enterEvent(QEnterEvent* event) {
  // A disabled button ignores enter and leave, which is why changeEvent resets the fade when the
  // enabled state changes.
  if (!isEnabled()) return;
  fade_.Enter(ani_);
  if (fade_.TimerRunning()) fadeTimer_.start();
  update();
  QWidget::enterEvent(event);
  emit mouseEntered();
}

void TGlimButton::leaveEvent(QEvent* event) {
  if (!isEnabled()) return;
  fade_.Leave(ani_);
  if (fade_.TimerRunning()) fadeTimer_.start();
  update();
  QWidget::leaveEvent(event);
  emit mouseLeft();
}

void TGlimButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // The timer is stopped first, so a pending tick cannot overwrite the pressed frame with a blend.
  fadeTimer_.stop();
  fade_.Press();
  update();
  emit mouseDown();
}

void TGlimButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  fadeTimer_.stop();
  fade_.Release();
  update();
  emit mouseUp();
  clickedByKey_ = false;
  // mouseUp is emitted on every left release, but clicked only when the release lands inside the
  // button, so dragging off cancels the click.
  if (rect().contains(event->position().toPoint())) emit clicked();
}

void TGlimButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    fadeTimer_.stop();
    // Disabled, the button sees no leave: it comes back at rest, or hovered if the mouse is on it.
    fade_.Reset();
    // Enter(false) shows the hover frame at once, without a fade.
    if (isEnabled() && underMouse()) fade_.Enter(false);
    update();
  }
  QWidget::changeEvent(event);
}

void TGlimButton::FadeTimerTick() {
  fade_.Tick();
  if (!fade_.TimerRunning()) fadeTimer_.stop();
  update();
}

}  // namespace vm
