/*
 * Computes the largest rectangle, with integer centring offsets, that shows a picture stretched by
 * its pixel aspect inside a view.
 */
#include "editors/band/view_fit.h"

#include <algorithm>
#include <cmath>

namespace vm {

TViewPlace FitCentred(int pictureWidth, int pictureHeight, double pixelAspect, int viewWidth,
                      int viewHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) return {};
  const double shownWidth = pictureWidth * (pixelAspect > 0 ? pixelAspect : 1.0);
  // The tighter of the two axes sets the scale: 720x480 with square pixels in 640x480 gives scale
  // 0.889, size 640x427 and y offset 26.
  const double scale = std::min(viewWidth / shownWidth, static_cast<double>(viewHeight) / pictureHeight);
  // Both sizes are clamped to 1..view, so a non-empty input never yields an empty place.
  const int w = std::clamp(static_cast<int>(std::lround(shownWidth * scale)), 1, viewWidth);
  const int h = std::clamp(static_cast<int>(std::lround(pictureHeight * scale)), 1, viewHeight);
  return {(viewWidth - w) / 2, (viewHeight - h) / 2, w, h};
}

}  // namespace vm
