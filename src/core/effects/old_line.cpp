/*
 * X keeps its fraction between frames: with Speed 0.4, X 10 paints column 10, then at 10.4 paints
 * column 10 again, then at 10.8 paints column 11.
 */
#include "core/effects/old_line.h"

#include <cmath>

namespace vm {

TOLDLine::TOLDLine(int x, int life, double speed, std::uint32_t color)
    : Life(life), X(x), Speed(speed), Color(color) {}

long TOLDLine::Column() const {
  return std::lround(X);
}

void TOLDLine::Draw(TBitmap& bitmap) {
  const long column = Column();
  // A line that has drifted off the picture paints nothing but still moves and ages.
  if (column >= 0 && column < bitmap.Width()) {
    // Color 0x00BBGGRR is split into the bitmap's blue, green, red byte order.
    const auto b = static_cast<std::uint8_t>(Color >> 16), g = static_cast<std::uint8_t>(Color >> 8),
               r = static_cast<std::uint8_t>(Color);
    for (int y = 0; y < bitmap.Height(); ++y) {
      std::uint8_t* p = bitmap.ScanLine(y) + column * 3;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
  X += Speed;
  --Life;
  if (Life <= 0) Dead = true;
}

}  // namespace vm
