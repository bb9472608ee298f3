/*
 * Centres a picture in a box with its proportions kept, leaving equal margins on two sides.
 */
#include "core/run/preview_fit.h"

#include <cmath>

namespace vm {

TFitRect FitCentred(int boxWidth, int boxHeight, int width, int height) {
  if (boxWidth <= 0 || boxHeight <= 0 || width <= 0 || height <= 0) return {};
  const double W = boxWidth, H = boxHeight, w = width, h = height;
  // A relatively wider picture takes the full width; 1920x1080 in 640x480 gives margin (480-360)/2
  // = 60 and the rectangle 0,60,640,360.
  if (w / W >= h / H) {
    const int margin = static_cast<int>(std::nearbyint((H - h * W / w) / 2));
    return {0, margin, boxWidth, boxHeight - 2 * margin};
  }
  const int margin = static_cast<int>(std::nearbyint((W - w * H / h) / 2));
  return {margin, 0, boxWidth - 2 * margin, boxHeight};
}

}  // namespace vm
