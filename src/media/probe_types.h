#pragma once
// The probe's result records and seek flags.
#include <cstdint>
#include <string>

namespace vm {

// Container facts. Times in microseconds, -1 when unknown.
struct TFileStreamInfo {
  std::int64_t StartTime = -1;
  std::int64_t Duration = -1;
  int BitRate = -1;
  std::int64_t TimeStamp = -1;  // seconds since 1970-01-01 UTC, 0 when none
  int Year = -1;
  int Track = -1;
  std::string Title, Author, Copyright, Comment, Album, Genre;
};

// StartTime and Duration are in the stream's time base (kNoTime when unknown); the Us
// forms are microseconds, -1 when unknown.
struct TAudioStreamInfo {
  std::string Language;
  std::string CodecName;
  std::int64_t StartTime = -1;
  std::int64_t StartTimeUs = -1;
  std::int64_t Duration = -1;
  std::int64_t DurationUs = -1;
  int BitRate = -1;
  int Channels = -1;
  int SampleRate = -1;
  int SampleFormat = -1;
  // The codec library's own codec id and profile (-1 unknown): what a copy would keep.
  int CodecId = -1;
  int Profile = -1;
};

struct TVideoStreamInfo {
  std::string Language;
  std::string CodecName;
  std::int64_t StartTime = -1;
  std::int64_t StartTimeUs = -1;
  std::int64_t Duration = -1;
  std::int64_t DurationUs = -1;
  int BitRate = -1;
  int Height = -1;  // as shown: turned upright when the stream carries a display turn
  int Width = -1;
  float AspectRatio = -1.0f;  // display aspect ratio, 0 when the sample aspect is unknown
  double SampleAspect = -1;   // width over height of one pixel as shown, 0 when unknown
  int Rotation = -1;          // clockwise degrees that turn the stored picture upright
  int PixelFormat = -1;
  int FrameRateNum = -1;
  int FrameRateDen = -1;
  // The codec library's values (-1 unknown): what a copy would keep, and what decides
  // whether converting would deinterlace or change the colours.
  int CodecId = -1;
  int Profile = -1;
  int Level = -1;
  int FieldOrder = -1;
  int ColorPrimaries = -1;
  int ColorTransfer = -1;
  int ColorSpace = -1;
  int ColorRange = -1;
  int StoredHeight = -1;  // the height as stored, before any turn
};

// Seek flags; the bits equal the codec library's.
using TSeekFlags = unsigned;
inline constexpr TSeekFlags sfBackward = 1;
inline constexpr TSeekFlags sfByte = 2;
inline constexpr TSeekFlags sfAny = 4;
inline constexpr TSeekFlags sfFrame = 8;
// The player's own: show the key frame at or before the target instead of decoding on to
// the target's own picture (quick, for following a dragged knob).
inline constexpr TSeekFlags sfKeyFrame = 16;

}  // namespace vm
