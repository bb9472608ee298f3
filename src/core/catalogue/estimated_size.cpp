#include "core/catalogue/estimated_size.h"

#include "common/text_format.h"

namespace vm {

std::string EstimatedSizeText(std::int64_t durationUs, std::int64_t audioBitrate, std::int64_t videoBitrate) {
  // Without any bit rate (GIF) nothing tells the size: no guess rather than "0.00 MB".
  if (audioBitrate <= 0 && videoBitrate <= 0) return kUnknownEstimate;
  const double seconds = durationUs > 0 ? static_cast<double>(durationUs) / 1000000 : 0.0;
  const double kilobytesPerSecond =
      static_cast<double>(audioBitrate) / 1000 / 8 + static_cast<double>(videoBitrate) / 1000 / 8;
  return Format("%.2f MB", seconds * kilobytesPerSecond / 1000);
}

std::int64_t OutputDuration(const TTree& entry) {
  // A clip's estimate stays the clip's when a profile or setting changes afterwards.
  if (entry.ClipOn && (entry.ClipStart != 0 || entry.ClipEnd != 0)) return entry.ClipEnd - entry.ClipStart;
  return entry.Duration;
}

std::string EstimatedSizeText(const TTree& entry) {
  // Fitted to a size, the output takes at most that; sound alone and merged items are not
  // fitted.
  if (entry.TargetSize > 0 && entry.Width + entry.Height > 0 && !entry.IsMerged)
    return Format("%.2f MB", entry.TargetSize);
  return EstimatedSizeText(OutputDuration(entry), entry.AudioBitrate, entry.VideoBitrate);
}

}  // namespace vm
