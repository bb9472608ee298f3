#include "core/jobs/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace vm {

int RoundHalfEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  double result = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0)) result = below + 1;
  return static_cast<int>(result);
}

TPictureFit FitPicture(int sourceWidth, int sourceHeight, int frameWidth, int frameHeight,
                       double pixelAspect) {
  TPictureFit fit{frameWidth, frameHeight};
  if (sourceWidth <= 0 || sourceHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return fit;
  // The proportions as shown: non-square pixels are stretched by the player.
  const double r = static_cast<double>(sourceWidth) * (pixelAspect > 0 ? pixelAspect : 1.0) / sourceHeight;
  const int w0 = frameWidth;
  const int h0 = frameHeight;
  // Bars come in pairs of even widths: integer division truncates toward zero, as wanted.
  auto sideBars = [&](int w) {
    const int p = 2 * ((w0 - w) / 2 / 2);
    fit.Width = w0 - 2 * p;
    fit.PadLeft = fit.PadRight = p;
  };
  auto topBars = [&](int h) {
    const int p = 2 * ((h0 - h) / 2 / 2);
    fit.Height = h0 - 2 * p;
    fit.PadTop = fit.PadBottom = p;
  };
  if (r > 1.0) {
    const int h = RoundHalfEven(w0 / r);
    if (h > h0)
      sideBars(RoundHalfEven(h0 * r));
    else
      topBars(h);
  } else {
    const int w = RoundHalfEven(h0 * r);
    if (w > w0)
      topBars(RoundHalfEven(w0 / r));
    else
      sideBars(w);
  }
  return fit;
}

TPictureFit FitInBox(int sourceWidth, int sourceHeight, int boxWidth, int boxHeight, double pixelAspect,
                     int alignment) {
  TPictureFit fit{boxWidth, boxHeight};
  if (sourceWidth <= 0 || sourceHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return fit;
  const int a = std::max(alignment, 1);
  const double shownWidth = sourceWidth * (pixelAspect > 0 ? pixelAspect : 1.0);
  const double shownHeight = sourceHeight;
  // The box's long side goes where the source's is.
  if ((shownWidth < shownHeight) != (boxWidth < boxHeight) && shownWidth != shownHeight)
    std::swap(boxWidth, boxHeight);
  const double scale = std::min({boxWidth / shownWidth, boxHeight / shownHeight, 1.0});
  // Nearest multiple of a, but never past the box nor the source as shown.
  auto side = [a](double wanted, double limit) {
    const int most = std::max(static_cast<int>(limit) / a, 1) * a;
    return std::min(std::max(RoundHalfEven(wanted / a), 1) * a, most);
  };
  fit.Width = side(shownWidth * scale, std::min<double>(boxWidth, shownWidth));
  fit.Height = side(shownHeight * scale, std::min<double>(boxHeight, shownHeight));
  return fit;
}

}  // namespace vm
