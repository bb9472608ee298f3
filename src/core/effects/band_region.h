#pragma once
// The effect region from the effect window's selection band: the band and the picture's place
// are in view pixels, the region in source-frame pixels.
#include "core/effects/effect_processor.h"

namespace vm {

struct TBandRegion {
  TEffectRect Region;  // right and bottom exclusive
  double ScaleX = 0;   // source pixels per view pixel
  double ScaleY = 0;
  bool WholeFrame = false;
};

// band and picture as (left, top, right, bottom) in view pixels; frame width x height.
TBandRegion RegionFromBand(const TEffectRect& band, const TEffectRect& picture, int width, int height);

}  // namespace vm
