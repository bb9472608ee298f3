/*
 * Checks an output record's frame size against encoder rules before the task is queued.
 * FrameSizeProblemText parses "WxH" and adds any positive padding to get the full frame. It then
 * tests, in order, H.263's fixed sizes, the RealVideo multiples from FrameSizeMultiple, and
 * evenness for 4:2:0 output. The first failing rule gives the message.
 */
#include "core/jobs/frame_size_rules.h"

#include <charconv>

#include "core/jobs/job_builder.h"
#include "engine/options/codec_compat.h"

namespace vm {

namespace {

// Only digits, 'x', digits with nothing after pass: "640x480" parses, while "640" and "640x480p"
// fail.
bool ParseSize(const std::string& text, int& width, int& height) {
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), end, width);
  if (w.ec != std::errc() || w.ptr == end || *w.ptr != 'x') return false;
  const auto h = std::from_chars(w.ptr + 1, end, height);
  return h.ec == std::errc() && h.ptr == end;
}

// Negative padding counts as none.
int Pad(int pad) {
  return pad > 0 ? pad : 0;
}

}  // namespace

int FrameSizeMultiple(const std::string& videoCodec) {
  const std::string codec = CurrentCodecName(videoCodec);
  // For example, rv10 accepts a width of 720 (720 % 16 = 0) but refuses 718.
  return codec == "rv10" ? 16 : codec == "rv20" ? 4 : 1;
}

std::string FrameSizeProblemText(const TOutputOptions& r) {
  int width = 0, height = 0;
  // With no video or a size that does not parse, there is nothing to check.
  if (r.DisableVideo || !ParseSize(r.FrameSize, width, height)) return "";
  width += Pad(r.PadLeft) + Pad(r.PadRight);
  height += Pad(r.PadTop) + Pad(r.PadBottom);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string codec = CurrentCodecName(r.VideoCodec);
  const std::string start = "The frame size " + size + " cannot be used";
  const std::string end = " Please choose another resolution.";
  // The size tested includes the bars: 160x120 with 8-pixel left and right bars is 176x120, which
  // is not listed.
  if (codec == "h263" && !IsH263FrameSize(size))
    return start +
           " with the encoder \"h263\": it takes only 128x96, 176x144, 352x288, 704x576 and 1408x1152." + end;
  const int multiple = FrameSizeMultiple(codec);
  if (multiple > 1 && (width % multiple != 0 || height % multiple != 0))
    return start + " with the encoder \"" + codec + "\": its width and height must be multiples of " +
           std::to_string(multiple) + "." + end;
  // Phones and players get 4:2:0 video, whose colour planes have half the width and height.
  if (r.ExtOptions.find("pix_fmt=yuv420p") != std::string::npos && (width % 2 != 0 || height % 2 != 0))
    return start + " for this profile: its width and height must be even numbers." + end;
  return "";
}

}  // namespace vm
