#include "core/jobs/output_picture.h"

#include <algorithm>

#include "core/jobs/frame_size_rules.h"
#include "engine/options/codec_compat.h"

namespace vm {

bool NeedsExactFrame(const TTree& e, const TOutputOptions& r, const std::string& x) {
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

}  // namespace vm
