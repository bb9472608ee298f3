/*
 * Fills TLumaPlane from a decoded picture. Take reads the pixel format's descriptor, records the
 * size, the chroma subsampling and the black level, then takes one of two paths. Formats whose
 * first component is readable luma are copied sample by sample by TakeLumaPlane and scaled to 8
 * bits. All other formats go through the member converter to a BGR bitmap, and TakeFromColour
 * weighs its channels into luma with black at 0. Take must run before any Row call, since it is
 * what sizes luma_.
 */
#include "engine/picture/luma_plane.h"

#include "engine/av_entry_points.h"

namespace vm {
namespace {

// Luma of limited-range video starts at this level, so a black bar reads about 16 rather than 0.
constexpr int kLimitedBlack = 16;

// Pixel formats whose luma is one component of plane-like storage that can be read directly.
bool HasReadableLuma(const AVPixFmtDescriptor& d) {
  const std::uint64_t other = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                              AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER;
  // TakeLumaPlane can shift depths from 8 to 16 bits down to 8 bits. A step of at least 1 means
  // each pixel starts at least one byte after the one before it.
  return (d.flags & other) == 0 && d.nb_components >= 1 && d.comp[0].depth >= 8 && d.comp[0].depth <= 16 &&
         d.comp[0].step >= 1;
}

}  // namespace

// The "J" formats are full-range YUV from before the frame carried its range.
bool IsFullRangeFormat(int pixelFormat) {
  switch (pixelFormat) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
      return true;
    default:
      return false;
  }
}

bool TLumaPlane::Take(const std::uint8_t* const planes[4], const int lineSizes[4], int pixelFormat, int width,
                      int height, int colorRange) {
  const AVPixFmtDescriptor* desc = lav::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixelFormat));
  if (!desc || width <= 0 || height <= 0 || !planes[0]) return false;
  width_ = width;
  height_ = height;
  luma_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Formats with fewer than three components carry no chroma, so their shifts stay 0 and crops of
  // them need no alignment.
  chromaShiftX_ = desc->nb_components >= 3 ? desc->log2_chroma_w : 0;
  chromaShiftY_ = desc->nb_components >= 3 ? desc->log2_chroma_h : 0;
  if (HasReadableLuma(*desc)) {
    // Grey pictures are full range unless they say otherwise; YUV is limited unless it says
    // otherwise.
    const bool yuv = desc->nb_components >= 3;
    // Example: yuv420p with an unspecified range is limited, so black is 16. Gray with an
    // unspecified range gives 0, and so does yuvj420p with an unspecified range.
    const bool limited = colorRange == AVCOL_RANGE_MPEG ||
                         (colorRange != AVCOL_RANGE_JPEG && yuv && !IsFullRangeFormat(pixelFormat));
    black_ = limited ? kLimitedBlack : 0;
    return TakeLumaPlane(planes, lineSizes, pixelFormat);
  }
  // Pictures converted from colour formats are weighed from BGR values, so black is counted at 0.
  black_ = 0;
  return TakeFromColour(planes, lineSizes, pixelFormat);
}

bool TLumaPlane::TakeLumaPlane(const std::uint8_t* const planes[4], const int lineSizes[4], int pixelFormat) {
  const AVPixFmtDescriptor& d = *lav::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixelFormat));
  const AVComponentDescriptor& c = d.comp[0];
  const std::uint8_t* plane = planes[c.plane];
  if (!plane) return false;
  // The shift counts as well: a 10-bit sample kept in the high bits of 16 (shift 6) still spans
  // both bytes.
  const bool wide = c.depth + c.shift > 8;  // the sample takes two bytes
  const bool bigEndian = (d.flags & AV_PIX_FMT_FLAG_BE) != 0;
  const unsigned mask = (1u << c.depth) - 1;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(y) * lineSizes[c.plane] + c.offset;
    std::uint8_t* to = luma_.data() + static_cast<std::size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) {
      const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * c.step;
      unsigned v = p[0];
      if (wide) v = bigEndian ? (unsigned{p[0]} << 8 | p[1]) : (unsigned{p[1]} << 8 | p[0]);
      // Example: the 10-bit value 940 is masked with 1023 and then shifted right by 2 to 235. An
      // 8-bit sample shifts by 0 and passes through unchanged.
      v = (v >> c.shift) & mask;
      to[x] = static_cast<std::uint8_t>(v >> (c.depth - 8));
    }
  }
  return true;
}

bool TLumaPlane::TakeFromColour(const std::uint8_t* const planes[4], const int lineSizes[4],
                                int pixelFormat) {
  if (!colour_.PictureToBitmap(planes, lineSizes, pixelFormat, width_, height_)) return false;
  const TBitmap& b = colour_.Bitmap();
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* bgr = b.ScanLine(y);
    std::uint8_t* to = luma_.data() + static_cast<std::size_t>(y) * width_;
    // The weights 29, 150 and 77 for blue, green and red sum to 256, so white gives (65280 + 128)
    // >> 8 = 255. The added 128 rounds to the nearest value.
    for (int x = 0; x < width_; ++x, bgr += 3)
      to[x] = static_cast<std::uint8_t>((29 * bgr[0] + 150 * bgr[1] + 77 * bgr[2] + 128) >> 8);
  }
  return true;
}

}  // namespace vm
