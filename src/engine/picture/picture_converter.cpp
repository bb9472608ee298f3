/*
 * Converts between decoded pictures and 24-bit BGR bitmaps through the scaler library. When the
 * picture is already BGR24, PictureToBitmap and BitmapToPicture copy its rows directly. Otherwise
 * they fetch the cached scaler for that direction (toRGB_ or fromRGB_), size the aligned buffer_
 * with PrepareBuffer, and pass the data between the scaler and the bitmap through that buffer. The
 * buffer only grows, and the scalers are kept between calls, so repeated pictures of one size and
 * format reuse them. Reset drops the bitmap, the buffer and both scalers.
 */
#include "engine/picture/picture_converter.h"

#include <cstring>

#include "engine/av_entry_points.h"

namespace vm {
namespace {

// BGR24 has the bitmap's own 3-byte pixel layout, so this format needs only row copies and no
// scaler.
constexpr int kRGBFormat = AV_PIX_FMT_BGR24;
// The scaler's vector code stores whole registers and may write past the last row.
constexpr std::size_t kScalerSlack = 64;

// A size and format the scaler can be asked about at all: positive, within the library's
// limits, a known software pixel format.
bool Convertible(int pixelFormat, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // Sizes the library's image check refuses are turned away before any scaler or buffer is made.
  if (lav::av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0)
    return false;
  const AVPixFmtDescriptor* desc = lav::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixelFormat));
  // Hardware frames hold surfaces rather than memory the scaler can read.
  return desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) == 0;
}

void CopyRows(const std::uint8_t* from, std::ptrdiff_t fromLine, std::uint8_t* to, std::ptrdiff_t toLine,
              int rowBytes, int height) {
  // Only rowBytes are copied per row, so different line sizes and padding on either side do not
  // matter. A negative line size walks the rows upward.
  for (int y = 0; y < height; ++y) std::memcpy(to + y * toLine, from + y * fromLine, rowBytes);
}

}  // namespace

void TBitmapConverter::ScalerFree::operator()(SwsContext* context) const {
  // The call goes through the entry point only when it is set.
  if (lav::sws_freeContext) lav::sws_freeContext(context);
}

void TBitmapConverter::BufferFree::operator()(std::uint8_t* buffer) const {
  if (lav::av_free) lav::av_free(buffer);
}

TBitmapConverter::TBitmapConverter() = default;
TBitmapConverter::~TBitmapConverter() = default;

void TBitmapConverter::Reset() {
  bitmap_ = TBitmap();
  buffer_.reset();
  bufferSize_ = 0;
  std::memset(rgbPlanes_, 0, sizeof rgbPlanes_);
  std::memset(rgbLineSizes_, 0, sizeof rgbLineSizes_);
  toRGB_.reset();
  fromRGB_.reset();
}

bool TBitmapConverter::PrepareBuffer(int width, int height) {
  // Rows aligned to 32 bytes so the scaler takes its fast paths, with room for one more
  // pixel: the scaler's RGB input averages chroma in pairs and reads one pixel past an odd
  // width.
  const int line = (width * 3 + 3 + 31) & ~31;
  const std::int64_t size = static_cast<std::int64_t>(line) * height;
  // The size must fit in bufferSize_, which is an int.
  if (size > INT32_MAX) return false;
  // The buffer only grows: a smaller picture reuses the larger allocation with its own line size.
  if (size > bufferSize_) {
    // The kScalerSlack bytes past the last row are allocated but not counted in bufferSize_.
    buffer_.reset(static_cast<std::uint8_t*>(lav::av_malloc(static_cast<std::size_t>(size) + kScalerSlack)));
    // When allocation fails the old buffer is already freed, so the size drops to 0 and the next
    // call allocates again.
    bufferSize_ = buffer_ ? static_cast<int>(size) : 0;
    if (!buffer_) return false;
  }
  // Packed BGR uses plane 0 only; the other planes stay null.
  std::memset(rgbPlanes_, 0, sizeof rgbPlanes_);
  std::memset(rgbLineSizes_, 0, sizeof rgbLineSizes_);
  rgbPlanes_[0] = buffer_.get();
  rgbLineSizes_[0] = line;
  return true;
}

bool TBitmapConverter::Cached(ScalerPtr& scaler, int width, int height, int from, int to) {
  // The cached-context call frees the old scaler itself when it has to make a new one.
  SwsContext* next = lav::sws_getCachedContext(
      scaler.release(), width, height, static_cast<AVPixelFormat>(from), width, height,
      static_cast<AVPixelFormat>(to), SWS_BICUBIC, nullptr, nullptr, nullptr);
  // The old context was released into the call, so the pointer takes whatever comes back,
  // including null when no scaler can be made. This leaves nothing to be freed twice.
  scaler.reset(next);
  return next != nullptr;
}

bool TBitmapConverter::PictureToBitmap(const std::uint8_t* const planes[4], const int lineSizes[4],
                                       int pixelFormat, int width, int height) {
  // Every failing check and scaler step comes before bitmap_ is resized, so a false return leaves
  // the bitmap as it was.
  if (!planes || !lineSizes || !planes[0] || !Convertible(pixelFormat, width, height)) return false;
  const int rowBytes = width * 3;
  if (pixelFormat == kRGBFormat) {
    // A line shorter than a row in either direction cannot hold the picture; a negative line size
    // of at least one row passes.
    if (lineSizes[0] < rowBytes && -lineSizes[0] < rowBytes) return false;
    if (bitmap_.Width() != width || bitmap_.Height() != height) bitmap_.SetSize(width, height);
    CopyRows(planes[0], lineSizes[0], bitmap_.Bits(), bitmap_.BytesPerLine(), rowBytes, height);
    return true;
  }
  if (!Cached(toRGB_, width, height, pixelFormat, kRGBFormat) || !PrepareBuffer(width, height)) return false;
  // The scaler writes into the aligned, padded buffer_, and its rows are then copied into the
  // bitmap.
  if (lav::sws_scale(toRGB_.get(), planes, lineSizes, 0, height, rgbPlanes_, rgbLineSizes_) <= 0)
    return false;
  if (bitmap_.Width() != width || bitmap_.Height() != height) bitmap_.SetSize(width, height);
  CopyRows(rgbPlanes_[0], rgbLineSizes_[0], bitmap_.Bits(), bitmap_.BytesPerLine(), rowBytes, height);
  return true;
}

bool TBitmapConverter::FrameToBitmap(const AVFrame& frame) {
  return PictureToBitmap(frame.data, frame.linesize, frame.format, frame.width, frame.height);
}

bool TBitmapConverter::BitmapToPicture(const TBitmap& bitmap, std::uint8_t* const planes[4],
                                       const int lineSizes[4], int pixelFormat, int width, int height) {
  if (!planes || !lineSizes || !planes[0] || !Convertible(pixelFormat, width, height)) return false;
  // The scaler here does not resize, so the bitmap's size must match the picture's exactly.
  if (bitmap.Width() != width || bitmap.Height() != height) return false;
  const int rowBytes = width * 3;
  if (pixelFormat == kRGBFormat) {
    if (lineSizes[0] < rowBytes && -lineSizes[0] < rowBytes) return false;
    CopyRows(bitmap.Bits(), bitmap.BytesPerLine(), planes[0], lineSizes[0], rowBytes, height);
    return true;
  }
  if (!Cached(fromRGB_, width, height, kRGBFormat, pixelFormat) || !PrepareBuffer(width, height))
    return false;
  CopyRows(bitmap.Bits(), bitmap.BytesPerLine(), rgbPlanes_[0], rgbLineSizes_[0], rowBytes, height);
  // Repeats each row's last pixel into the spare pixel PrepareBuffer left after it. The scaler's
  // read past an odd width then sees a copy of the edge pixel.
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = rgbPlanes_[0] + static_cast<std::ptrdiff_t>(y) * rgbLineSizes_[0];
    std::memcpy(row + rowBytes, row + rowBytes - 3, 3);
  }
  // sws_scale returns the height of the output slice, so 0 or a negative value means nothing was
  // written.
  return lav::sws_scale(fromRGB_.get(), rgbPlanes_, rgbLineSizes_, 0, height, planes, lineSizes) > 0;
}

bool TBitmapConverter::BitmapToFrame(const TBitmap& bitmap, AVFrame& frame) {
  return BitmapToPicture(bitmap, frame.data, frame.linesize, frame.format, frame.width, frame.height);
}

}  // namespace vm
