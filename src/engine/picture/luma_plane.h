#pragma once
// The brightness of a decoded picture as 8-bit luma rows, whatever its pixel format, with the
// level that black has in it (16 for limited-range video, 0 for full range).
#include <cstdint>
#include <vector>

#include "engine/picture/picture_converter.h"

namespace vm {

// The "J" formats are full-range YUV from before the frame carried its range.
bool IsFullRangeFormat(int pixelFormat);

class TLumaPlane {
 public:
  // The picture's planes as decoded (not turned); colorRange is the frame's AVColorRange.
  // False when the format has no luma and cannot be converted either.
  bool Take(const std::uint8_t* const planes[4], const int lineSizes[4], int pixelFormat, int width,
            int height, int colorRange);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Black() const { return black_; }
  const std::uint8_t* Row(int y) const { return luma_.data() + static_cast<std::size_t>(y) * width_; }
  // Horizontal and vertical chroma subsampling as a power of two: crops of the picture keep
  // their edges on multiples of 1 << these.
  int ChromaShiftX() const { return chromaShiftX_; }
  int ChromaShiftY() const { return chromaShiftY_; }

 private:
  bool TakeLumaPlane(const std::uint8_t* const planes[4], const int lineSizes[4], int pixelFormat);
  bool TakeFromColour(const std::uint8_t* const planes[4], const int lineSizes[4], int pixelFormat);

  std::vector<std::uint8_t> luma_;
  int width_ = 0;
  int height_ = 0;
  int black_ = 0;
  int chromaShiftX_ = 0;
  int chromaShiftY_ = 0;
  TBitmapConverter colour_;  // for pictures stored as RGB or a palette
};

}  // namespace vm
