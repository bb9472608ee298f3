#pragma once
// Image_preview: a black box that shows a converted picture fitted and centred.
#include <QImage>
#include <QWidget>

#include "common/bitmap.h"

namespace vm {

class TPreviewBox : public QWidget {
  Q_OBJECT
 public:
  explicit TPreviewBox(QWidget* parent = nullptr);

  // Copies the picture (the engine's bitmap is reused for the next one); an empty one is ignored.
  void DrawPicture(const TBitmap& bitmap);
  void FillBlack();
  const QImage& Picture() const { return picture_; }  // null while black

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

// The bitmap's pixels as a picture of its own.
QImage ToImage(const TBitmap& bitmap);

}  // namespace vm
