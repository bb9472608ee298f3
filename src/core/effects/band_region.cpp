/*
 * Converts the band to a frame region by offsetting it from the picture's top-left corner, cutting
 * it to the picture and scaling each axis by frame size over picture size.
 */
#include "core/effects/band_region.h"

#include <algorithm>
#include <cmath>

namespace vm {

TBandRegion RegionFromBand(const TEffectRect& band, const TEffectRect& picture, int width, int height) {
  TBandRegion r;
  // An empty picture gives zero scales, an empty region and WholeFrame false.
  if (picture.Width() <= 0 || picture.Height() <= 0) return r;
  r.ScaleX = static_cast<double>(width) / picture.Width();
  r.ScaleY = static_cast<double>(height) / picture.Height();
  const int a = picture.Left, b = picture.Top, c = picture.Right, d = picture.Bottom;
  const auto scaled = [](int v, double scale) { return static_cast<int>(std::lround(v * scale)); };
  // Example: picture (10,10,210,110) in a 400 x 200 frame gives scale 2, so band left 0 becomes
  // max(0, -10) = 0 and band right 100 becomes (100 - 10) * 2 = 180.
  r.Region.Left = scaled(std::max(0, band.Left - a), r.ScaleX);
  r.Region.Right = scaled(std::min(band.Right, c) - a, r.ScaleX);
  r.Region.Top = scaled(std::max(0, band.Top - b), r.ScaleY);
  r.Region.Bottom = scaled(std::min(band.Bottom, d) - b, r.ScaleY);
  r.WholeFrame =
      r.Region.Left <= 0 && r.Region.Top <= 0 && r.Region.Right >= width && r.Region.Bottom >= height;
  return r;
}

}  // namespace vm
