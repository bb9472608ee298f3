#include "engine/transcode/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace vm {

TPicturePlace TFramePacer::Place(double start, double next) {
  TPicturePlace place;
  place.first = next_;
  if (!variable_) {
    // The ticks from here to the one the next picture takes belong to this one.
    place.count = std::max<std::int64_t>(0, std::llround(next) - next_);
    next_ += place.count;
    return place;
  }
  // Pictures crowded onto one tick keep the first; a picture late by more than half a
  // tick keeps its own time.
  if (start - static_cast<double>(next_) <= -0.6) return place;
  if (start - static_cast<double>(next_) > 0.6) place.first = std::llround(start);
  place.count = 1;
  place.duration = std::max<std::int64_t>(1, std::llround(next) - place.first);
  next_ = place.first + 1;
  return place;
}

}  // namespace vm
