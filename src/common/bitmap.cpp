/*
 * Stores pixels as B, G, R bytes in padded rows. Pixel and SetPixel translate 0x00BBGGRR colours
 * to and from that byte order.
 */
#include "common/bitmap.h"

#include <algorithm>

namespace vm {

void TBitmap::SetSize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  stride_ = StrideFor(width_);
  // Zeroes every byte, padding included. For example, width 5 gives a 16-byte stride for 15 pixel
  // bytes.
  pixels_.assign(static_cast<std::size_t>(stride_) * height_, 0);
}

std::uint32_t TBitmap::Pixel(int x, int y) const {
  const std::uint8_t* p = ScanLine(y) + x * 3;
  return static_cast<std::uint32_t>(p[2]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[0]) << 16);
}

void TBitmap::SetPixel(int x, int y, std::uint32_t color) {
  std::uint8_t* p = ScanLine(y) + x * 3;
  p[0] = static_cast<std::uint8_t>(color >> 16);
  p[1] = static_cast<std::uint8_t>(color >> 8);
  p[2] = static_cast<std::uint8_t>(color);
}

void TBitmap::Fill(std::uint32_t color) {
  // Padding bytes stay as SetSize zeroed them.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixel(x, y, color);
}

}  // namespace vm
