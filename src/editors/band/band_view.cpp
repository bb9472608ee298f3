/*
 * Implements a Qt widget that draws a picture scaled and centred on black and lets the mouse drag
 * a rectangular band over it. The band is held in view pixels. Map converts it to and from picture
 * pixels through PictureRect, which the shared FitCentred computes from the picture size, pixel
 * aspect and view size. Band changes from the mouse and from code are applied through SetBand,
 * which clamps with Kept and emits both signals. Press, move and release share grip_, pressAt_ and
 * pressBand_, so a drag is always computed from where it began.
 */
#include "editors/band/band_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "editors/band/view_fit.h"

namespace vm {
namespace {

constexpr int kHandle = 6;  // handle squares, and how near the mouse must come to one

// From one rectangle's pixels into another's, rounding each edge.
QRect Map(const QRect& r, const QRect& from, const QRect& to) {
  // Each edge is mapped and rounded separately, so the width is the difference of rounded edges.
  // For example, from a view rectangle 640 wide to a picture 1920 wide, an offset of 10 becomes
  // 30.
  const auto x = [&](int v) {
    return to.x() +
           static_cast<int>(std::lround(static_cast<double>(v - from.x()) * to.width() / from.width()));
  };
  const auto y = [&](int v) {
    return to.y() +
           static_cast<int>(std::lround(static_cast<double>(v - from.y()) * to.height() / from.height()));
  };
  const int l = x(r.x()), t = y(r.y());
  return {l, t, x(r.x() + r.width()) - l, y(r.y() + r.height()) - t};
}

}  // namespace

TBandView::TBandView(QWidget* parent) : QWidget(parent) {
  // Tracking delivers moves without a pressed button, which the hover cursors in UpdateCursor
  // need.
  setMouseTracking(true);
  // paintEvent fills the whole widget black, so Qt does not need to clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBandView::SetPicture(const QImage& picture) {
  // A picture of the same size as the last one keeps the band; a first picture or a new size
  // resets the band to the whole picture.
  const bool sameSize = !picture_.isNull() && picture.size() == picture_.size();
  picture_ = picture;
  if (!sameSize) SetBandToPicture();
  update();
}

QRect TBandView::PlaceIn(const QSize& view, double pixelAspect) const {
  const TViewPlace place =
      FitCentred(picture_.width(), picture_.height(), pixelAspect, view.width(), view.height());
  return {place.X, place.Y, place.Width, place.Height};
}

QRect TBandView::PictureRect() const {
  return PlaceIn(size(), pixelAspect_);
}

void TBandView::SetPixelAspect(double pixelAspect) {
  if (pixelAspect == pixelAspect_) return;
  // The old placement is taken before the aspect changes, so the band can be mapped from it to the
  // new one.
  const QRect before = PictureRect();
  pixelAspect_ = pixelAspect;
  KeepBandOnPicture(before);
  update();
}

void TBandView::SetBandShown(bool shown) {
  bandShown_ = shown;
  if (!shown) unsetCursor();
  // Any drag in progress ends, whether the band is shown or hidden.
  grip_ = gNone;
  update();
}

void TBandView::KeepBandOnPicture(const QRect& before) {
  if (!before.isEmpty() && !band_.isEmpty()) {
    // The band goes through picture pixels from the old placement. band_ is emptied first so that
    // SetBand, which ignores an unchanged rectangle, still applies the result and emits the
    // signals.
    const QRect inPicture = Map(band_, before, QRect(QPoint(0, 0), picture_.size()));
    band_ = QRect();
    SetBandInPicture(inPicture);
  } else if (!picture_.isNull()) {
    // With no old placement or no band, a loaded picture gets a band covering all of it.
    SetBandToPicture();
  }
}

QRect TBandView::Kept(QRect band) const {
  const QRect p = PictureRect();
  if (p.isEmpty()) return {};
  band = band.normalized();
  const int right = p.x() + p.width(), bottom = p.y() + p.height();
  // Left and top stay inside the picture, and right and bottom stay at least one pixel past them,
  // so the result is never empty. For example, with the picture at 0,60,640,360, the band
  // 10,0,100,50 becomes 10,60,100,1.
  const int l = std::clamp(band.x(), p.x(), right - 1);
  const int t = std::clamp(band.y(), p.y(), bottom - 1);
  const int r = std::clamp(band.x() + band.width(), l + 1, right);
  const int b = std::clamp(band.y() + band.height(), t + 1, bottom);
  return {l, t, r - l, b - t};
}

void TBandView::SetBand(const QRect& band) {
  const QRect kept = Kept(band);
  // Setting the same rectangle again emits nothing.
  if (kept == band_) return;
  band_ = kept;
  update();
  emit BandChanged(band_);
  emit BandChangedInPicture(BandInPicture());
}

QRect TBandView::BandInPicture() const {
  const QRect p = PictureRect();
  if (p.isEmpty() || band_.isEmpty()) return {};
  return Map(band_, p, QRect(QPoint(0, 0), picture_.size()));
}

void TBandView::SetBandInPicture(const QRect& rect) {
  const QRect p = PictureRect();
  if (p.isEmpty()) return;
  SetBand(Map(rect, QRect(QPoint(0, 0), picture_.size()), p));
}

void TBandView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (picture_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(PictureRect(), picture_);
  if (band_.isEmpty() || !bandShown_) return;
  // A one-pixel pen drawRect covers width + 1 pixels, so shrinking by one puts the frame on the
  // band's last column and row.
  const QRect frame = band_.adjusted(0, 0, -1, -1);
  painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
  painter.drawRect(frame);
  // Black dashes over a white line keep the frame visible on both light and dark pictures.
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.drawRect(frame);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  const int l = band_.x(), t = band_.y(), r = band_.x() + band_.width() - 1,
            b = band_.y() + band_.height() - 1;
  // Draws eight handles, at the corners and edge midpoints, centred on the band's inclusive edges.
  for (const QPoint& c : {QPoint(l, t), QPoint((l + r) / 2, t), QPoint(r, t), QPoint(l, (t + b) / 2),
                          QPoint(r, (t + b) / 2), QPoint(l, b), QPoint((l + r) / 2, b), QPoint(r, b)})
    painter.drawRect(c.x() - kHandle / 2, c.y() - kHandle / 2, kHandle, kHandle);
}

TBandView::TGrip TBandView::GripAt(const QPoint& p) const {
  if (band_.isEmpty() || !bandShown_) return gNone;
  const int l = band_.x(), t = band_.y(), r = band_.x() + band_.width() - 1,
            b = band_.y() + band_.height() - 1;
  const auto near = [](int a, int b) { return std::abs(a - b) <= kHandle / 2 + 1; };
  // The pointer must lie within kHandle of the band on both axes before any handle is tested.
  const bool inX = p.x() >= l - kHandle && p.x() <= r + kHandle,
             inY = p.y() >= t - kHandle && p.y() <= b + kHandle;
  if (!inX || !inY) return gNone;
  // A handle line counts as hit within kHandle / 2 + 1 = 4 pixels. Corners are tested first, so
  // they win where they overlap midpoints on a small band.
  const bool left = near(p.x(), l), right = near(p.x(), r), top = near(p.y(), t), bottom = near(p.y(), b);
  const bool midX = near(p.x(), (l + r) / 2), midY = near(p.y(), (t + b) / 2);
  if (top && left) return gTopLeft;
  if (top && right) return gTopRight;
  if (bottom && left) return gBottomLeft;
  if (bottom && right) return gBottomRight;
  if (left && midY) return gLeft;
  if (right && midY) return gRight;
  if (top && midX) return gTop;
  if (bottom && midX) return gBottom;
  // A point inside the band but off every handle moves the band; a point outside it does nothing.
  return band_.contains(p) ? gMove : gNone;
}

void TBandView::UpdateCursor(const QPoint& p) {
  switch (GripAt(p)) {
    case gMove:
      setCursor(Qt::SizeAllCursor);
      break;
    case gLeft:
    case gRight:
      setCursor(Qt::SizeHorCursor);
      break;
    case gTop:
    case gBottom:
      setCursor(Qt::SizeVerCursor);
      break;
    case gTopLeft:
    case gBottomRight:
      setCursor(Qt::SizeFDiagCursor);
      break;
    case gTopRight:
    case gBottomLeft:
      setCursor(Qt::SizeBDiagCursor);
      break;
    case gNone:
      unsetCursor();
      break;
  }
}

void TBandView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  grip_ = GripAt(event->position().toPoint());
  pressAt_ = event->position().toPoint();
  // The band at the press is kept, so each move applies the total offset to it rather than adding
  // up steps.
  pressBand_ = band_;
}

void TBandView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (grip_ == gNone) {
    UpdateCursor(at);
    return;
  }
  const QRect p = PictureRect();
  const int dx = at.x() - pressAt_.x(), dy = at.y() - pressAt_.y();
  int l = pressBand_.x(), t = pressBand_.y();
  int r = l + pressBand_.width(), b = t + pressBand_.height();
  const int pr = p.x() + p.width(), pb = p.y() + p.height();
  if (grip_ == gMove) {
    // The whole band moves and stops at the picture's edges, keeping its size.
    const int nl = std::clamp(l + dx, p.x(), pr - (r - l));
    const int nt = std::clamp(t + dy, p.y(), pb - (b - t));
    SetBand(QRect(nl, nt, r - l, b - t));
    return;
  }
  // Each grabbed edge follows the offset but stops at the picture's edge and one pixel short of
  // the opposite edge, so the band never flips or empties.
  if (grip_ == gLeft || grip_ == gTopLeft || grip_ == gBottomLeft) l = std::clamp(l + dx, p.x(), r - 1);
  if (grip_ == gRight || grip_ == gTopRight || grip_ == gBottomRight) r = std::clamp(r + dx, l + 1, pr);
  if (grip_ == gTop || grip_ == gTopLeft || grip_ == gTopRight) t = std::clamp(t + dy, p.y(), b - 1);
  if (grip_ == gBottom || grip_ == gBottomLeft || grip_ == gBottomRight) b = std::clamp(b + dy, t + 1, pb);
  SetBand(QRect(l, t, r - l, b - t));
}

void TBandView::mouseReleaseEvent(QMouseEvent* event) {
  // A release with no grip held, such as a right button or a press that missed the band, signals
  // nothing.
  if (event->button() != Qt::LeftButton || grip_ == gNone) return;
  grip_ = gNone;
  emit BandReleased();
}

void TBandView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The band stays on the same part of the picture.
  KeepBandOnPicture(PlaceIn(event->oldSize(), pixelAspect_));
}

}  // namespace vm
