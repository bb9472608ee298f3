/*
 * Picks the aspect a picture is shown at and fits the largest centred rectangle of that aspect
 * into the drawing area.
 */
#include "media/player/display_fit.h"

#include <cmath>

namespace vm {

double DisplayAspect(double aspectSetting, double sampleAspect, int pictureWidth, int pictureHeight,
                     int areaWidth, int areaHeight) {
  if (aspectSetting > 0) return aspectSetting;
  if (aspectSetting < 0 && areaWidth > 0 && areaHeight > 0) return double(areaWidth) / areaHeight;
  if (!(sampleAspect > 0)) sampleAspect = 1;
  if (pictureWidth <= 0 || pictureHeight <= 0) return 1;
  return sampleAspect * pictureWidth / pictureHeight;
}

TDisplayRect FitDisplayRect(int areaLeft, int areaTop, int areaWidth, int areaHeight, double aspect) {
  if (areaWidth <= 0 || areaHeight <= 0 || !(aspect > 0)) return {areaLeft, areaTop, 0, 0};
  int h = areaHeight;
  // Fits by height first. The width is the rounded height times the aspect, with the low bit
  // cleared. If that is too wide, the width takes the area's width and the height is derived from
  // it. Example: a 1000x500 area at 16/9 gives 889, then 888, so the picture is 888x500 at
  // left+56.
  int w = static_cast<int>(std::lround(h * aspect)) & ~1;
  if (w > areaWidth) {
    w = areaWidth;
    h = static_cast<int>(std::lround(w / aspect)) & ~1;
  }
  return {areaLeft + (areaWidth - w) / 2, areaTop + (areaHeight - h) / 2, w, h};
}

}  // namespace vm
