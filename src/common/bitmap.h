#pragma once
// A 24-bit device-independent picture: BGR bytes, rows padded to 4 bytes, top row first.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vm {

// Plain description of the pixel memory, for wrapping without a copy
// (QImage(bits, width, height, bytesPerLine, QImage::Format_BGR888)).
struct TBitmapView {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int bytesPerLine = 0;
};

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height) { SetSize(width, height); }

  static int StrideFor(int width) { return (width * 3 + 3) & ~3; }

  // Resizes and clears to black; negative sizes are treated as 0.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int BytesPerLine() const { return stride_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  std::uint8_t* ScanLine(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* ScanLine(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
  std::uint8_t* Bits() { return pixels_.data(); }
  const std::uint8_t* Bits() const { return pixels_.data(); }
  std::size_t SizeInBytes() const { return pixels_.size(); }

  // Colour values are 0x00BBGGRR (red in the lowest byte).
  std::uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t color);
  void Fill(std::uint32_t color);

  TBitmapView View() { return {pixels_.data(), width_, height_, stride_}; }

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace vm
