#pragma once
// TBandView: a picture view with a selection band, for the editors that choose a part of the
// picture (effects, crop). It offers:
// - the picture fitted into the view and centred on black, drawn nearest-neighbour, in the
//   shape it is shown (non-square source pixels are drawn wider or narrower);
// - PictureRect(): where the picture lies, in view pixels;
// - a band (dashed frame with eight handles) that the mouse moves (inside: move-all cursor)
//   and resizes (handles), and that never leaves the picture;
// - the band in view pixels (Band/SetBand) or in the picture's own pixels
//   (BandInPicture/SetBandInPicture), so it can be set from numbers;
// - BandChanged / BandChangedInPicture on every change, from the mouse or from code.
// Rectangles follow QRect's x, y, width and height; the right edge is x + width (exclusive).
#include <QImage>
#include <QRect>
#include <QWidget>

namespace vm {

class TBandView : public QWidget {
  Q_OBJECT
 public:
  explicit TBandView(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // Width over height of one picture pixel; 0 or less: square. The band keeps its place on
  // the picture.
  void SetPixelAspect(double pixelAspect);
  double PixelAspect() const { return pixelAspect_; }
  // Empty while there is no picture.
  QRect PictureRect() const;
  // A view without a band only shows its picture (a preview beside the one with the band).
  void SetBandShown(bool shown);
  bool BandShown() const { return bandShown_; }

  QRect Band() const { return band_; }
  // Kept inside the picture and at least one pixel in size; reports the change.
  void SetBand(const QRect& band);
  void SetBandToPicture() { SetBand(PictureRect()); }
  QRect BandInPicture() const;
  void SetBandInPicture(const QRect& rect);
  bool Dragging() const { return grip_ != gNone; }

 signals:
  void BandChanged(const QRect& band);
  void BandChangedInPicture(const QRect& rect);
  // The mouse let go of the band after moving or resizing it.
  void BandReleased();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum TGrip { gNone, gMove, gLeft, gRight, gTop, gBottom, gTopLeft, gTopRight, gBottomLeft, gBottomRight };
  TGrip GripAt(const QPoint& p) const;
  QRect Kept(QRect band) const;
  void UpdateCursor(const QPoint& p);
  QRect PlaceIn(const QSize& view, double pixelAspect) const;
  // The band back on the same part of the picture after the picture moved in the view.
  void KeepBandOnPicture(const QRect& before);

  QImage picture_;
  QRect band_;
  double pixelAspect_ = 0;
  bool bandShown_ = true;
  TGrip grip_ = gNone;
  QPoint pressAt_;
  QRect pressBand_;
};

}  // namespace vm
