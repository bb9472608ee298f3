/*
 * The splash dialog shows the code-drawn picture at its own size and fades it through the window
 * opacity. Each event (the show, either timer, a press or release on the picture) goes to
 * TSplashFade and then to Apply. Apply starts or stops the two QTimers to match the fade's flags,
 * sets the opacity, and accepts the dialog once the fade has closed, which ends its exec.
 */
#include "app/main/splash_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include "service/brand_art.h"
#include "service/web_links.h"

namespace vm {

namespace {

// The picture reports presses and releases to the splash.
class TSplashImage : public QLabel {
 public:
  // A child of the splash, so it is deleted along with it.
  explicit TSplashImage(Tlogo_flash* splash) : QLabel(splash), splash_(splash) {}

 protected:
  void mousePressEvent(QMouseEvent*) override { splash_->Image1MouseDown(); }
  void mouseReleaseEvent(QMouseEvent*) override { splash_->Image1MouseUp(); }

 private:
  Tlogo_flash* splash_;
};

}  // namespace

Tlogo_flash::Tlogo_flash(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("logo_flash");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Image1 = new TSplashImage(this);
  Image1->setObjectName("Image1");
  const QPixmap picture = Picture();
  Image1->setPixmap(picture);
  layout->addWidget(Image1);
  setFixedSize(picture.size());
  // Starts invisible; the first Apply after the show sets the real opacity.
  setWindowOpacity(0.0);

  Timer1_.setObjectName("Timer1");
  Timer1_.setInterval(TSplashFade::kFadeIntervalMs);
  Timer2_.setObjectName("Timer2");
  Timer2_.setInterval(TSplashFade::kHoldIntervalMs);
  connect(&Timer1_, &QTimer::timeout, this, &Tlogo_flash::Timer1Timer);
  connect(&Timer2_, &QTimer::timeout, this, &Tlogo_flash::Timer2Timer);
}

void Tlogo_flash::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show the program itself causes starts the fade; a spontaneous show from the window
  // system does not restart it.
  if (!event->spontaneous()) FormShow();
}

void Tlogo_flash::FormShow() {
  fade_.Show();
  Apply();
}

void Tlogo_flash::Timer1Timer() {
  fade_.Timer1Tick();
  Apply();
}

void Tlogo_flash::Timer2Timer() {
  fade_.Timer2Tick();
  Apply();
}

void Tlogo_flash::Image1MouseDown() {
  fade_.Click();
  Apply();
}

void Tlogo_flash::Image1MouseUp() {
  // Press and release both call Click: during the rise the press jumps to full opacity and the
  // release then starts the fall at once.
  fade_.Click();
  Apply();
}

// Brings the timers and the opacity in line with the fade.
void Tlogo_flash::Apply() {
  // A timer is touched only when its state differs from the fade's, so a running timer is not
  // restarted and its interval count is not reset.
  if (fade_.Timer1Running() != Timer1_.isActive()) fade_.Timer1Running() ? Timer1_.start() : Timer1_.stop();
  if (fade_.Timer2Running() != Timer2_.isActive()) fade_.Timer2Running() ? Timer2_.start() : Timer2_.stop();
  setWindowOpacity(fade_.Alpha() / 255.0);
  // The isVisible check keeps a fade that has already closed from accepting a hidden dialog again.
  if (fade_.Closed() && isVisible()) accept();
}

QPixmap Tlogo_flash::Picture() {
  // The picture's 480x270 size also sets the dialog's fixed size.
  QPixmap pixmap(480, 270);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  PaintBrandBackground(p, pixmap.rect(), QRect(0, 70, pixmap.width(), 96));
  PaintFilmSign(p, QRectF(36, 80, 104, 76), QColor(24, 28, 44), QColor(96, 120, 190));
  p.setFont(BrandFont(48, true));
  p.setPen(QColor(248, 248, 248));
  p.drawText(QRect(160, 78, 300, 60), Qt::AlignLeft | Qt::AlignVCenter, "Vidmoor");
  p.setFont(BrandFont(16));
  p.setPen(QColor(220, 228, 248));
  p.drawText(QRect(164, 130, 300, 24), Qt::AlignLeft | Qt::AlignVCenter, "Video Converter");
  p.setPen(QColor(185, 185, 185));
  p.drawText(QRect(0, 226, pixmap.width() - 20, 24), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Version %1").arg(kProgramVersion));
  return pixmap;
}

}  // namespace vm
