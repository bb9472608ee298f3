/*
 * Shows conversion pictures in a tool window that stays on top. ShowPicture may be called from any
 * thread: it converts the bitmap there, then updates on the main thread and waits. The first
 * picture creates the window, sizes it to that picture and centres it on the primary screen; later
 * pictures only change the caption time and the image. A close sets the window's flag, which
 * ShowPicture copies into closed_ at the next picture and reports by returning false.
 */
#include "app/previewer/previewer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "common/main_thread.h"
#include "common/text_format.h"
#include "service/progress/preview_box.h"

namespace vm {

TPreviewWindow::TPreviewWindow()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
  setObjectName("PreviewForm");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  // Later pictures of another size are drawn from the corner; the window keeps its size.
  if (!picture_.isNull()) p.drawImage(QPoint(0, 0), picture_);
}

void TPreviewWindow::mousePressEvent(QMouseEvent* event) {
  // Dragging the picture moves the window, as its caption would.
  if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
  event->accept();
}

void TPreviewWindow::closeEvent(QCloseEvent* event) {
  closed_ = true;
  event->accept();
}

TPreviewer::~TPreviewer() {
  if (previewForm_) {
    TPreviewWindow* form = previewForm_;
    // The window is deleted on the main thread, and the destructor waits until it is gone.
    MainThread().InvokeAndWait([form] { delete form; });
  }
}

bool TPreviewer::ShowPicture(const TBitmap& picture, int /*frameNumber*/, std::int64_t time) {
  // Once closed, pictures are no longer converted or handed to the main thread.
  if (closed_) return false;
  QImage image = ToImage(picture);
  MainThread().InvokeAndWait([&] {
    // The window's flag is read only inside the call running on the main thread.
    if (previewForm_ && previewForm_->Closed()) closed_ = true;
    if (closed_) return;
    picture_ = std::move(image);
    pictureTime_ = time;
    PaintPreview();
  });
  return !closed_;
}

void TPreviewer::PaintPreview() {
  if (closed_ || picture_.isNull()) return;
  if (!previewForm_) {
    previewForm_ = new TPreviewWindow();
    previewForm_->setFixedSize(picture_.size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect s = screen->geometry();
      previewForm_->move(s.x() + (s.width() - picture_.width()) / 2,
                         s.y() + (s.height() - picture_.height()) / 2);
    }
    previewForm_->show();
  }
  previewForm_->setWindowTitle(QString::fromStdString(FormatTime(pictureTime_)));
  previewForm_->SetPicture(picture_);
}

}  // namespace vm
