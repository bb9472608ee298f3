/*
 * Show swaps the shared picture under a mutex and queues an update on the widget, so it can be
 * called off the main thread. paintEvent takes its own copy of the pointer under the same lock,
 * fills black, and draws the pixels as 32-bit RGB at the picture's offset. The sizes are kept in
 * atomics, so AreaSize can be read from any thread.
 */
#include "service/player_view.h"

#include <QImage>
#include <QMetaObject>
#include <QPainter>

namespace vm {

TPlayerView::TPlayerView(QWidget* parent) : QWidget(parent) {
  setObjectName("PlayerView");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
}

void TPlayerView::AreaSize(int& width, int& height) const {
  width = width_;
  height = height_;
}

void TPlayerView::Show(std::shared_ptr<const TSurfaceImage> image) {
  {
    std::lock_guard<std::mutex> lock(imageLock_);
    image_ = std::move(image);
  }
  // Queued, so the repaint runs on the widget's own thread and not on the caller's.
  QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void TPlayerView::Clear() {}

void TPlayerView::Blank() {
  Show(nullptr);
}

std::shared_ptr<const TSurfaceImage> TPlayerView::Image() const {
  std::lock_guard<std::mutex> lock(imageLock_);
  return image_;
}

void TPlayerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const std::shared_ptr<const TSurfaceImage> image = Image();
  if (!image || image->Width <= 0 || image->Height <= 0) return;
  // QImage wraps Pixels without copying, with a stride of Width × 4 bytes; the local shared_ptr
  // keeps those pixels alive while they are drawn.
  const QImage picture(reinterpret_cast<const uchar*>(image->Pixels.data()), image->Width, image->Height,
                       image->Width * 4, QImage::Format_RGB32);
  painter.drawImage(image->Left, image->Top, picture);
}

void TPlayerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  width_ = width();
  height_ = height();
  if (OnResized) OnResized();
}

void TPlayerView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

}  // namespace vm
