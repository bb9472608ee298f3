/*
 * Maps between window pixels of the left box and source pixels through one scale per axis, taken
 * from the picture rectangle and the frame size. EdgesOfBand clips a band to the picture, scales
 * it and passes it through Kept; BandOfEdges maps back without clipping. CorrectedEdges stands
 * apart and works on edge numbers only.
 */
#include "editors/crop/crop_geometry.h"

#include <algorithm>
#include <cmath>

#include "editors/band/view_fit.h"

namespace vm {
namespace {

int Rounded(double v) {
  return static_cast<int>(std::lround(v));
}

}  // namespace

TCropGeometry::TCropGeometry(const TCropRect& picture, int frameWidth, int frameHeight)
    : picture_(picture), frameWidth_(frameWidth), frameHeight_(frameHeight) {
  if (!Valid()) return;
  // Only a valid geometry gets scales; otherwise they stay 0 and both mappings return an empty
  // rectangle.
  scaleX_ = static_cast<double>(frameWidth_) / picture_.Width();
  scaleY_ = static_cast<double>(frameHeight_) / picture_.Height();
}

TCropGeometry TCropGeometry::Fitted(int frameWidth, int frameHeight, double pixelAspect, int boxWidth,
                                    int boxHeight) {
  const TViewPlace p = FitCentred(frameWidth, frameHeight, pixelAspect, boxWidth, boxHeight);
  return TCropGeometry({p.X, p.Y, p.X + p.Width, p.Y + p.Height}, frameWidth, frameHeight);
}

TCropRect TCropGeometry::Kept(TCropRect e) const {
  if (frameWidth_ <= 0 || frameHeight_ <= 0) return {};
  e.Left = std::clamp(e.Left, 0, frameWidth_ - 1);
  e.Top = std::clamp(e.Top, 0, frameHeight_ - 1);
  // Right is clamped after Left, from Left + 1: on a 640-wide frame Left 700 becomes 639 and Right
  // becomes 640.
  e.Right = std::clamp(e.Right, e.Left + 1, frameWidth_);
  e.Bottom = std::clamp(e.Bottom, e.Top + 1, frameHeight_);
  return e;
}

TCropRect TCropGeometry::EdgesOfBand(const TCropRect& band) const {
  if (!Valid()) return {};
  const TCropRect& p = picture_;
  // Clipped to the picture, then counted from its corner.
  const int left = std::max(band.Left - p.Left, 0);
  const int top = std::max(band.Top - p.Top, 0);
  // Picture {40, 0, 360, 240} with a 640-wide frame gives scale 2: band Left 30 clips to 0, Right
  // 200 becomes 160 and then 320.
  const int right = std::min(band.Right, p.Right) - p.Left;
  const int bottom = std::min(band.Bottom, p.Bottom) - p.Top;
  return Kept(
      {Rounded(left * scaleX_), Rounded(top * scaleY_), Rounded(right * scaleX_), Rounded(bottom * scaleY_)});
}

TCropRect TCropGeometry::BandOfEdges(const TCropRect& e) const {
  if (!Valid()) return {};
  return {Rounded(e.Left / scaleX_) + picture_.Left, Rounded(e.Top / scaleY_) + picture_.Top,
          Rounded(e.Right / scaleX_) + picture_.Left, Rounded(e.Bottom / scaleY_) + picture_.Top};
}

TCropRect CorrectedEdges(TCropRect e, TCropEdge changed) {
  switch (changed) {
    case TCropEdge::Left:
      // Left 95 against Right 100 lies within ten, so Left becomes 80; the result may fall below
      // zero.
      if (e.Left >= e.Right - 10) e.Left = e.Right - 20;
      break;
    case TCropEdge::Right:
      if (e.Left + 10 >= e.Right) e.Right = e.Left + 20;
      break;
    case TCropEdge::Top:
      if (e.Top >= e.Bottom - 10) e.Top = e.Bottom - 20;
      break;
    case TCropEdge::Bottom:
      if (e.Top + 10 >= e.Bottom) e.Bottom = e.Top + 20;
      break;
  }
  return e;
}

}  // namespace vm
