#pragma once
// Turns decoded pictures of any pixel format into 24-bit bitmaps of the same size, and
// bitmaps back into pictures of the picture's own format. One converter per user (task,
// preview, probe); it is not locked. The scalers are cached and re-made only when the
// source or target format or size changes.
#include <cstdint>
#include <memory>

#include "common/bitmap.h"
#include "engine/av_headers.h"

namespace vm {

class TBitmapConverter {
 public:
  TBitmapConverter();
  ~TBitmapConverter();
  TBitmapConverter(const TBitmapConverter&) = delete;
  TBitmapConverter& operator=(const TBitmapConverter&) = delete;

  // Converts the picture into Bitmap() (sized width x height). False when the size or
  // format cannot be converted; Bitmap() is then left as it was.
  bool PictureToBitmap(const std::uint8_t* const planes[4], const int lineSizes[4], int pixelFormat,
                       int width, int height);
  bool FrameToBitmap(const AVFrame& frame);

  // Writes the bitmap into the picture's own planes, converting to its pixel format. The
  // bitmap must have the picture's size; false when it has not or no scaler can be made.
  // The planes need the padding the library gives its own frames (the scaler stores whole
  // vector registers).
  bool BitmapToPicture(const TBitmap& bitmap, std::uint8_t* const planes[4], const int lineSizes[4],
                       int pixelFormat, int width, int height);
  bool BitmapToFrame(const TBitmap& bitmap, AVFrame& frame);

  TBitmap& Bitmap() { return bitmap_; }
  const TBitmap& Bitmap() const { return bitmap_; }

  // Frees the bitmap, the buffer and both scalers.
  void Reset();

 private:
  struct ScalerFree {
    void operator()(SwsContext* context) const;
  };
  struct BufferFree {
    void operator()(std::uint8_t* buffer) const;
  };
  using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;

  // A 24-bit BGR picture of width x height in buffer_, rows aligned for the scaler.
  bool PrepareBuffer(int width, int height);
  static bool Cached(ScalerPtr& scaler, int width, int height, int from, int to);

  TBitmap bitmap_;
  std::unique_ptr<std::uint8_t, BufferFree> buffer_;
  int bufferSize_ = 0;
  std::uint8_t* rgbPlanes_[4] = {};
  int rgbLineSizes_[4] = {};
  ScalerPtr toRGB_;
  ScalerPtr fromRGB_;
};

}  // namespace vm
