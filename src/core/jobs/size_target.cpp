/*
 * Turns a target size in megabytes into a video bit rate: the target less a margin and the header
 * bytes, divided by the container overhead, spread over the duration, less the sound. The entry
 * overload fills TSizeInputs from the entry and its output record. The problem texts report the
 * refusal when that rate falls below the kMinBitsPerPixel floor.
 */
#include "core/jobs/size_target.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/text_format.h"
#include "core/catalogue/estimated_size.h"
#include "core/jobs/job_builder.h"

namespace vm {

double ContainerOverhead(const std::string& extension) {
  // Lower-cased first, so ".MP4" counts as ".mp4"; any other extension gets 2 %.
  const std::string x = LowerCase(extension);
  for (const char* small : {".mp4", ".m4v", ".mov", ".3gp", ".3g2", ".mkv", ".webm", ".ogg", ".ogv"})
    if (x == small) return 0.005;
  for (const char* packed : {".mpg", ".mpeg", ".vob", ".ts", ".m2ts"})
    if (x == packed) return 0.04;
  return 0.02;
}

std::string TargetTooSmallText(double smallestMB) {
  return Format("The target size is too small for this video: at least %.1f MB is needed.", smallestMB);
}

TSizePlan PlanTargetSize(const TSizeInputs& in) {
  TSizePlan plan;
  plan.TargetBytes = static_cast<std::int64_t>(in.TargetMB * kTargetBytesPerMB);
  const double seconds = static_cast<double>(in.DurationUs) / 1000000;
  if (seconds <= 0) {
    plan.Refusal = "The target size needs the length of the video, which is not known.";
    return plan;
  }
  const double overhead = 1 + ContainerOverhead(in.Extension);
  const double fps = in.FrameRate > 0 ? in.FrameRate : 25;
  const double floorRate = kMinBitsPerPixel * in.Width * in.Height * fps;
  const double streamBits =
      (static_cast<double>(plan.TargetBytes) * kTargetAim - kContainerHeaderBytes) / overhead * 8;
  // Example: 10 MB over 60 s as .mp4 gives about 1,299,600 bit/s for all streams, 1,171,600 after
  // 128 kbit/s of sound. The 2e9 cap keeps the cast to int in range.
  plan.VideoBitrate = static_cast<int>(std::min(streamBits / seconds - in.AudioBitrate, 2e9));
  const double smallestBytes =
      ((floorRate + in.AudioBitrate) * seconds / 8 * overhead + kContainerHeaderBytes) / kTargetAim;
  // Shown with one decimal, rounded up so that the size it names is accepted.
  plan.SmallestMB = std::ceil(smallestBytes / kTargetBytesPerMB * 10 - 1e-9) / 10;
  if (plan.VideoBitrate < floorRate) plan.Refusal = TargetTooSmallText(plan.SmallestMB);
  return plan;
}

TSizePlan PlanTargetSize(const TTree& e, const TOutputOptions& r) {
  TSizeInputs in;
  in.TargetMB = e.TargetSize;
  in.DurationUs = OutputDuration(e);
  if (!r.DisableAudio && e.HasAudio)
    in.AudioBitrate = r.AudioBitrate > 0 ? r.AudioBitrate : kAssumedAudioBitrate;
  int w = 0, h = 0;
  // A frame size that is not "WxH" falls back to the source's size.
  if (std::sscanf(r.FrameSize.c_str(), "%dx%d", &w, &h) != 2) {
    w = e.SourceWidth;
    h = e.SourceHeight;
  }
  in.Width = w + std::max(r.PadLeft, 0) + std::max(r.PadRight, 0);
  in.Height = h + std::max(r.PadTop, 0) + std::max(r.PadBottom, 0);
  in.FrameRate = e.FrameRate;
  in.Extension = r.FileExt.empty() ? e.Extension : r.FileExt;
  return PlanTargetSize(in);
}

std::string TargetSizeProblemText(const TTree& e, const TOutputOptions& r) {
  if (r.TargetSize <= 0) return "";
  return PlanTargetSize(e, r).Refusal;
}

std::string TargetSizeProblem(const TTree& entry) {
  if (entry.TargetSize <= 0) return "";
  // BuildOutputOptions takes a modifiable entry, so it gets a copy; a build that fails reports no
  // problem.
  TTree e = entry;
  TOutputOptions r;
  if (!TJobBuilder().BuildOutputOptions(e, r)) return "";
  return TargetSizeProblemText(e, r);
}

}  // namespace vm
