/*
 * Keeps its own copy of a converted picture and paints it scaled into a black box, placed by
 * FitCentred; a null picture leaves the box black.
 */
#include "service/progress/preview_box.h"

#include <QPainter>

#include "core/run/preview_fit.h"

namespace vm {

QImage ToImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  // The QImage only wraps the bitmap's buffer, so copy() takes the pixels out before that buffer
  // is reused; rows are read as 3-byte BGR with BytesPerLine as the stride.
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine(), QImage::Format_BGR888)
      .copy();
}

TPreviewBox::TPreviewBox(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every pixel with black first, so Qt need not erase the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewBox::DrawPicture(const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  picture_ = ToImage(bitmap);
  update();
}

void TPreviewBox::FillBlack() {
  picture_ = QImage();
  update();
}

void TPreviewBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (picture_.isNull()) return;
  const TFitRect r = FitCentred(width(), height(), picture_.width(), picture_.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(r.Left, r.Top, r.Width, r.Height), picture_);
}

}  // namespace vm
