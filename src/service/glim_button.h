#pragma once
// TGlimButton: a button drawn from one picture strip of four frames side by side
// (normal, hover, pressed, disabled), cross-fading between normal and hover. It takes the
// keyboard focus like any button: Space and Enter press it, a dotted frame shows the focus.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "service/glim_fade.h"

namespace vm {

class TGlimButton : public QWidget {
  Q_OBJECT
 public:
  explicit TGlimButton(QWidget* parent = nullptr);

  // Sizes the button to one frame and switches the fade on (it may be switched off after).
  void SetPicture(const QImage& strip);
  const QImage& Picture() const { return picture_; }
  bool Ani() const { return ani_; }
  void SetAni(bool on) { ani_ = on; }

  const TGlimFade& Fade() const { return fade_; }
  QTimer& FadeTimer() { return fadeTimer_; }
  // The picture the button shows now (empty without a picture).
  QImage CurrentImage() const;
  QSize sizeHint() const override;
  // The last click came from a key, not the mouse.
  bool ClickedByKey() const { return clickedByKey_; }

 signals:
  void clicked();
  void mouseEntered();
  void mouseLeft();
  void mouseDown();
  void mouseUp();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void FadeTimerTick();
  QImage Frame(int index) const;

  QImage picture_;
  bool ani_ = false;
  bool clickedByKey_ = false;
  bool keyboardFocus_ = false;  // the focus came by a key or from the program, not a click
  TGlimFade fade_;
  QTimer fadeTimer_;
};

}  // namespace vm
