#pragma once
// TOLDLine: one dark vertical scratch of the old-film look. It drifts sideways by Speed
// pixels a frame and dies when its Life has run out.
#include <cstdint>

#include "common/bitmap.h"

namespace vm {

class TOLDLine {
 public:
  TOLDLine(int x, int life, double speed, std::uint32_t color);
  virtual ~TOLDLine() = default;

  // Paints column round(X) over the whole height, then moves and ages the line.
  virtual void Draw(TBitmap& bitmap);
  // The column the next Draw paints (it may lie outside the picture).
  long Column() const;

  bool Dead = false;
  int Life = 0;
  double X = 0;
  double Speed = 0;
  std::uint32_t Color = 0;  // 0x00BBGGRR; black
};

}  // namespace vm
