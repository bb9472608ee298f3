#pragma once
// Places pictures on an output's clock. A picture is placed once the time of the next one
// (or the end of the stream) is known, so that it covers exactly the time it is shown.
#include <cstdint>

namespace vm {

struct TPicturePlace {
  std::int64_t first = 0;     // tick of the first copy
  std::int64_t count = 0;     // copies written; 0 drops the picture
  std::int64_t duration = 1;  // ticks each copy lasts
};

class TFramePacer {
 public:
  // Constant rate: every tick shows the latest picture begun at or before it (rounded to
  // the nearest tick). Variable rate: each picture once, at its own time.
  explicit TFramePacer(bool variable) : variable_(variable) {}
  bool Variable() const { return variable_; }
  // The place of a picture shown from `start` until `next` (ticks from the output's start).
  TPicturePlace Place(double start, double next);
  // The tick the next picture may take.
  std::int64_t NextTick() const { return next_; }

 private:
  bool variable_;
  std::int64_t next_ = 0;
};

}  // namespace vm
