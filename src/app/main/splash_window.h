#pragma once
// Tlogo_flash: the borderless start picture that fades in, holds and fades out.
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include "app/main/splash_fade.h"

namespace vm {

class Tlogo_flash : public QDialog {
  Q_OBJECT
 public:
  explicit Tlogo_flash(QWidget* parent = nullptr);

  const TSplashFade& Fade() const { return fade_; }
  QTimer& Timer1() { return Timer1_; }
  QTimer& Timer2() { return Timer2_; }

  // Handlers, named after their controls; the timers and the picture call them.
  void FormShow();
  void Timer1Timer();
  void Timer2Timer();
  void Image1MouseDown();
  void Image1MouseUp();

  // The splash picture, drawn in code.
  static QPixmap Picture();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Apply();

  TSplashFade fade_;
  QLabel* Image1 = nullptr;
  QTimer Timer1_;
  QTimer Timer2_;
};

}  // namespace vm
