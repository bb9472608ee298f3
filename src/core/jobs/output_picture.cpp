/*
 * Chooses between an exact frame with bars and a shrunk frame without bars for an entry's picture,
 * and reads back the frame the job builder writes, bars included.
 */
#include "core/jobs/output_picture.h"

#include <algorithm>
#include <charconv>

#include "core/jobs/frame_size_rules.h"
#include "core/jobs/job_builder.h"
#include "engine/options/codec_compat.h"

namespace vm {

bool NeedsExactFrame(const TTree& e, const TOutputOptions& r, const std::string& x) {
  // A user's size or a merged item needs the exact frame whatever the codec or container.
  if (e.UserSize || e.IsMerged) return true;
  const std::string codec = CurrentCodecName(r.VideoCodec);
  if (codec == "h263") return true;
  // 3GP's own default is H.263 too.
  if ((x == ".3gp" || x == ".3g2") && r.VideoCodec.empty()) return true;
  if (r.FileFormat == "psp") return true;
  const bool mpegVideo = codec == "mpeg1video" || codec == "mpeg2video";
  return mpegVideo && (x == ".mpg" || x == ".mpeg" || x == ".vob");
}

TPictureFit OutputPicture(const TTree& e, const TOutputOptions& r, const std::string& x, int sourceWidth,
                          int sourceHeight) {
  if (NeedsExactFrame(e, r, x))
    return FitPicture(sourceWidth, sourceHeight, e.Width, e.Height, e.SourcePixelAspect);
  // 4:2:0 video halves the colour planes: even sides at least.
  const int alignment = std::max(FrameSizeMultiple(r.VideoCodec), 2);
  return FitInBox(sourceWidth, sourceHeight, e.Width, e.Height, e.SourcePixelAspect, alignment);
}

bool OutputFrameSize(const TTree& entry, int& width, int& height) {
  TTree e = entry;
  e.State = "Ready";  // a converted entry's frame is asked for as well
  TOutputOptions r;
  if (!TJobBuilder().BuildOutputOptions(e, r) || r.DisableVideo) return false;
  const char* end = r.FrameSize.data() + r.FrameSize.size();
  int w = 0, h = 0;
  const auto wr = std::from_chars(r.FrameSize.data(), end, w);
  // The size must be exactly "WxH": "1280x720" parses, while "1280x720p" or "1280" fails.
  if (wr.ec != std::errc() || wr.ptr == end || *wr.ptr != 'x') return false;
  const auto hr = std::from_chars(wr.ptr + 1, end, h);
  if (hr.ec != std::errc() || hr.ptr != end || w <= 0 || h <= 0) return false;
  // Unset bars are -1.
  width = w + std::max(r.PadLeft, 0) + std::max(r.PadRight, 0);
  // Example: 640x360 with bars of 60 above and below gives 640x480.
  height = h + std::max(r.PadTop, 0) + std::max(r.PadBottom, 0);
  return true;
}

}  // namespace vm
