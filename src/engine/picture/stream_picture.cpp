/*
 * Reads how a stream is to be displayed. The rotation comes from the display-matrix side data or
 * else from the rotate tag, and UprightPicture gives the picture size and sample aspect after that
 * rotation. Another check tells whether the stream is cover art. TurnedBitmap applies a rotation
 * to a BGR bitmap so that it matches the upright size.
 */
#include "engine/picture/stream_picture.h"

#include <cmath>
#include <cstdlib>

#include "engine/av_entry_points.h"

namespace vm {

int DisplayRotation(const AVStream& stream) {
  double degrees = 0;
  std::size_t size = 0;
  const std::uint8_t* matrix = lav::av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // Nine 32-bit entries make a full 3x3 matrix. Shorter side data is ignored, and the tag is tried
  // instead.
  if (matrix && size >= 9 * sizeof(std::int32_t)) {
    // The library gives the counter-clockwise angle the matrix turns by.
    degrees = -lav::av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
  } else if (const AVDictionaryEntry* tag =
                 stream.metadata ? lav::av_dict_get(stream.metadata, "rotate", nullptr, 0) : nullptr) {
    // atof gives 0 for text it cannot parse, so an unreadable tag means no rotation.
    degrees = std::atof(tag->value);
  }
  if (std::isnan(degrees)) return 0;
  // Example: -90 degrees rounds to quarter -1, and (-1 + 4) % 4 * 90 = 270. An angle of 450 gives
  // 5 % 4 = 1, which is 90.
  const int quarter = static_cast<int>(std::lround(degrees / 90.0)) % 4;
  return (quarter + 4) % 4 * 90;
}

TUprightPicture UprightPicture(const AVStream& stream, int rotation) {
  const AVCodecParameters& p = *stream.codecpar;
  AVRational sar = stream.sample_aspect_ratio.num > 0 ? stream.sample_aspect_ratio : p.sample_aspect_ratio;
  if (sar.num <= 0 || sar.den <= 0) sar = AVRational{0, 1};
  if (rotation == 90 || rotation == 270)
    return {p.height, p.width, sar.num ? AVRational{sar.den, sar.num} : sar};
  return {p.width, p.height, sar};
}

bool IsAttachedPicture(const AVStream& stream) {
  return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
         (stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

TBitmap TurnedBitmap(const TBitmap& bitmap, int rotation) {
  if (rotation != 90 && rotation != 180 && rotation != 270) return bitmap;
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  const bool quarter = rotation != 180;
  // Example for 90: a 4x2 bitmap becomes 2x4, and source pixel (0,0) lands at (1,0), the top
  // right.
  TBitmap out(quarter ? h : w, quarter ? w : h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Where source pixel (x, y) lands in the turned picture.
      const int tx = rotation == 90 ? h - 1 - y : rotation == 180 ? w - 1 - x : y;
      const int ty = rotation == 90 ? x : rotation == 180 ? h - 1 - y : w - 1 - x;
      std::uint8_t* to = out.ScanLine(ty) + tx * 3;
      to[0] = row[x * 3];
      to[1] = row[x * 3 + 1];
      to[2] = row[x * 3 + 2];
    }
  }
  return out;
}

}  // namespace vm
