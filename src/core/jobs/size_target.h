#pragma once
// A target size turned into the video bit rate of the passes: what the duration allows after
// the sound and the container, and whether that is still worth watching.
#include <cstdint>
#include <string>

#include "core/catalogue/tree_entry.h"
#include "engine/transcode/transcode_records.h"

namespace vm {

// Bytes in one megabyte of a target size: decimal, as the "Estimated Size" column counts
// them, so a target meets the limits of mail and messengers whichever way those count.
inline constexpr double kTargetBytesPerMB = 1000000.0;
// The lowest video rate worth encoding, in bits per pixel per picture: below it H.264 at
// any frame size is more blocks than picture.
inline constexpr double kMinBitsPerPixel = 0.015;
// The share of the target the first try aims at: the rest is the margin that keeps it under.
inline constexpr double kTargetAim = 0.98;
// Headers and indexes every output has whatever its length.
inline constexpr double kContainerHeaderBytes = 4096;
// Sound rate assumed when the profile leaves it to the encoder.
inline constexpr int kAssumedAudioBitrate = 128000;

struct TSizeInputs {
  double TargetMB = 0;
  std::int64_t DurationUs = 0;
  int AudioBitrate = 0;  // bit/s; 0 without sound
  int Width = 0;         // the encoded frame
  int Height = 0;
  double FrameRate = 0;   // 0 unknown
  std::string Extension;  // ".mp4"
};

struct TSizePlan {
  std::int64_t TargetBytes = 0;
  int VideoBitrate = 0;   // bit/s
  double SmallestMB = 0;  // the smallest sensible target for this video
  std::string Refusal;    // why the target cannot be met; empty when it can
};

// Container bytes per byte of streams (packet headers, indexes).
double ContainerOverhead(const std::string& extension);

TSizePlan PlanTargetSize(const TSizeInputs& in);

// "The target size is too small for this video: at least 3.2 MB is needed."
std::string TargetTooSmallText(double smallestMB);

// The plan for an entry whose output record is built up to its frame size, rates and clip.
TSizePlan PlanTargetSize(const TTree& entry, const TOutputOptions& output);

// The refusal of an entry's target size; empty without a target or when it can be met.
std::string TargetSizeProblemText(const TTree& entry, const TOutputOptions& output);

// The same for an entry as its profile and settings stand (for the windows, before a run).
std::string TargetSizeProblem(const TTree& entry);

}  // namespace vm
