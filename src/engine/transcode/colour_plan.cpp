#include "engine/transcode/colour_plan.h"

#include "common/text_format.h"
#include "engine/av_entry_points.h"
#include "engine/picture/luma_plane.h"

namespace vm {
namespace {

// Pictures with a luma and two chroma planes; RGB, palette and grey pictures have no matrix.
bool IsYuv(AVPixelFormat format) {
  const AVPixFmtDescriptor* d = lav::av_pix_fmt_desc_get(format);
  return d && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && d->nb_components >= 3;
}

// The scaler's name of a matrix it can convert; nullptr for the others.
const char* ScalerMatrix(AVColorSpace m) {
  switch (m) {
    case AVCOL_SPC_BT709:
      return "bt709";
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return "bt601";
    case AVCOL_SPC_FCC:
      return "fcc";
    case AVCOL_SPC_SMPTE240M:
      return "smpte240m";
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return "bt2020";
    default:
      return nullptr;
  }
}

bool Tagged(int value, int unspecified) {
  return value != unspecified && value != 0 && value != 3;  // 0 and 3 are reserved
}

// What players assume for untagged pictures of that size (625-line sizes are PAL).
AVColorPrimaries AssumedPrimaries(int width, int height) {
  if (IsHdSize(width, height)) return AVCOL_PRI_BT709;
  return (height == 576 || height == 288) ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M;
}

AVColorSpace AssumedMatrix(int width, int height) {
  if (IsHdSize(width, height)) return AVCOL_SPC_BT709;
  return (height == 576 || height == 288) ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M;
}

const char* RangeName(AVColorRange r) {
  return r == AVCOL_RANGE_JPEG ? "full" : "limited";
}

}  // namespace

bool IsHdSize(int width, int height) {
  return width >= 1280 || height >= 720;
}

bool IsHdrTransfer(int transfer) {
  return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

TColourPlan PlanColour(const AVCodecParameters& source, int width, int height, int outWidth, int outHeight,
                       AVPixelFormat outFormat, bool hdrKeepable) {
  TColourPlan plan;
  const AVPixelFormat inFormat = AVPixelFormat(source.format);
  const bool outRgb = !IsYuv(outFormat);
  const bool hdr = IsHdrTransfer(source.color_trc);
  // What the pictures hold when they reach the scaler.
  AVColorPrimaries primaries = Tagged(source.color_primaries, AVCOL_PRI_UNSPECIFIED)
                                   ? source.color_primaries
                                   : AssumedPrimaries(width, height);
  AVColorTransferCharacteristic transfer =
      Tagged(source.color_trc, AVCOL_TRC_UNSPECIFIED)
          ? source.color_trc
          : (IsHdSize(width, height) ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M);
  AVColorSpace matrix = ScalerMatrix(source.color_space) ? source.color_space : AssumedMatrix(width, height);
  AVColorRange range = source.color_range == AVCOL_RANGE_JPEG || source.color_range == AVCOL_RANGE_MPEG
                           ? source.color_range
                           : (IsFullRangeFormat(inFormat) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG);
  bool inYuv = IsYuv(inFormat);
  if (hdr && hdrKeepable) {
    plan.keepHdr = true;
  } else if (hdr) {
    plan.toneMap = true;
    primaries = AVCOL_PRI_BT709;
    transfer = AVCOL_TRC_BT709;
    matrix = AVCOL_SPC_BT709;
    range = AVCOL_RANGE_MPEG;
    inYuv = !outRgb;  // the tone mapping ends in the encoder's format
  }
  plan.primaries = primaries;
  plan.transfer = transfer;
  if (outRgb) {
    plan.matrix = AVCOL_SPC_RGB;
    plan.range = AVCOL_RANGE_JPEG;
  } else {
    // A picture that changes between SD and HD size takes that size's matrix, so players
    // that go by the size show the source's colours; otherwise the matrix stays.
    const bool classChange = IsHdSize(width, height) != IsHdSize(outWidth, outHeight);
    const bool convertible =
        matrix == AVCOL_SPC_BT709 || matrix == AVCOL_SPC_BT470BG || matrix == AVCOL_SPC_SMPTE170M;
    plan.matrix = (!inYuv || (classChange && convertible && !plan.keepHdr))
                      ? AssumedMatrix(outWidth, outHeight)
                      : matrix;
    // Limited range is what every player and device expects; only full-range formats stay full.
    plan.range = IsFullRangeFormat(outFormat) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  }
  // The scaler assumes BT.601 and the range the pixel format says; it is told otherwise
  // only where that assumption is wrong.
  auto sameMatrix = [](AVColorSpace a, AVColorSpace b) {
    const char* x = ScalerMatrix(a);
    const char* y = ScalerMatrix(b);
    return x && y && std::string(x) == y;
  };
  bool needed = false;
  std::string args;
  if (inYuv) {
    const AVPixelFormat stageFormat = plan.toneMap ? outFormat : inFormat;
    needed |= outRgb ? !sameMatrix(matrix, AVCOL_SPC_BT470BG) : !sameMatrix(matrix, plan.matrix);
    needed |= range != (IsFullRangeFormat(stageFormat) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG);
    args += Format(":in_color_matrix=%s:in_range=%s", ScalerMatrix(matrix), RangeName(range));
  }
  if (!outRgb) {
    if (!inYuv) needed |= !sameMatrix(plan.matrix, AVCOL_SPC_BT470BG);
    needed |= plan.range != (IsFullRangeFormat(outFormat) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG);
    needed |= inYuv && range != plan.range;
    args += Format(":out_color_matrix=%s:out_range=%s", ScalerMatrix(plan.matrix), RangeName(plan.range));
  }
  if (needed) plan.scaleArgs = args;
  return plan;
}

std::vector<TFilterStep> ToneMapSteps(const AVCodecParameters& source, AVPixelFormat outFormat,
                                      bool* toneMapped) {
  const char* range = source.color_range == AVCOL_RANGE_JPEG ? "full" : "limited";
  *toneMapped = lav::avfilter_get_by_name("zscale") && lav::avfilter_get_by_name("tonemap");
  if (!*toneMapped) {
    // Without them the BT.2020 matrix is still converted: highlights clip, colours stay near.
    return {{"scale",
             Format("in_color_matrix=bt2020:in_range=%s:out_color_matrix=bt709:out_range=limited", range)}};
  }
  // zscale goes by the frames' own tags; the stream's are given in case the frames lack them.
  const int primaries =
      Tagged(source.color_primaries, AVCOL_PRI_UNSPECIFIED) ? source.color_primaries : AVCOL_PRI_BT2020;
  const int matrix = ScalerMatrix(source.color_space) ? source.color_space : AVCOL_SPC_BT2020_NCL;
  std::vector<TFilterStep> steps;
  // Linear light at 100 cd/m², BT.709 primaries, the curve, then back to video.
  steps.push_back({"zscale", Format("tin=%d:pin=%d:min=%d:rin=%s:t=linear:npl=100", source.color_trc,
                                    primaries, matrix, range)});
  steps.push_back({"format", "gbrpf32le"});
  steps.push_back({"zscale", "p=709"});
  // Mobius keeps what SDR can show as it is and rolls off only the highlights above it.
  steps.push_back({"tonemap", "tonemap=mobius:desat=0"});
  steps.push_back({"zscale", "t=709:m=709:r=limited"});
  const char* name = lav::av_get_pix_fmt_name(outFormat);
  if (name) steps.push_back({"format", name});
  return steps;
}

}  // namespace vm
