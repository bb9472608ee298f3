/*
 * Writes the black filler video that a merged item's first pass uses. RateFraction turns the
 * part's frame rate into the fraction the file header needs, and WriteBlackVideo writes that
 * header and the frames.
 */
#include "core/merge/black_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace vm {
namespace {

constexpr int kSide = 8;  // 8x8 4:2:0, enough for any scaler path

}  // namespace

TRateFraction RateFraction(double framesPerSecond) {
  const double fps = framesPerSecond;
  // NaN, zero, negative or very large rates give the default 25/1. The upper bound also keeps fps
  // * 1000 inside an int.
  if (!(fps > 0) || fps > 1000000) return {};
  const double ntsc = std::round(fps * 1.001);
  // For 29.97, the rate rounds to 30, and 30000/1001 lies within 0.0006 of it, so the result is
  // 30000/1001. For 25, 25000/1001 is 0.025 off, so 25 falls through to 25000/1000, which reduces
  // to 25/1.
  if (std::abs(ntsc * 1000 / 1001 - fps) < 0.0006 && std::abs(ntsc - fps) > 0.01)
    return {static_cast<int>(ntsc) * 1000, 1001};
  int num = static_cast<int>(std::lround(fps * 1000));
  int den = 1000;
  if (num <= 0) return {};
  const int common = std::gcd(num, den);
  return {num / common, den / common};
}

bool WriteBlackVideo(const std::string& path, std::int64_t durationUs, double framesPerSecond,
                     std::string& error) {
  if (durationUs <= 0) {
    error = "no length for the black picture of '" + path + "'";
    return false;
  }
  const TRateFraction rate = RateFraction(framesPerSecond);
  // For 2 s at 25/1: 2000000 * 25 / 1 / 1e6 = 50 frames.
  const std::int64_t frames = std::max<std::int64_t>(
      1, std::llround(static_cast<double>(durationUs) * rate.Num / rate.Den / 1000000.0));
  char header[96];
  // Integers only: no locale can change this text.
  std::snprintf(header, sizeof header, "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C420jpeg\n", kSide, kSide, rate.Num,
                rate.Den);
  // Black in the limited range every decoder assumes when none is given.
  const std::string marker = "FRAME\n";
  std::vector<unsigned char> frame(marker.begin(), marker.end());
  frame.insert(frame.end(), kSide * kSide, 16);
  // Each frame holds the marker, 64 luma bytes and two 16-byte chroma planes, 102 bytes in all.
  frame.insert(frame.end(), 2 * (kSide / 2) * (kSide / 2), 128);

  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    error = "Could not open '" + path + "'";
    return false;
  }
  bool ok = std::fputs(header, file.get()) >= 0;
  for (std::int64_t i = 0; ok && i < frames; ++i)
    ok = std::fwrite(frame.data(), 1, frame.size(), file.get()) == frame.size();
  ok = ok && std::fflush(file.get()) == 0;
  if (!ok) error = "Could not write '" + path + "'";
  return ok;
}

}  // namespace vm
