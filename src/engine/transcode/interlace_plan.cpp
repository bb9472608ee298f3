#include "engine/transcode/interlace_plan.h"

#include "engine/av_entry_points.h"

namespace vm {
namespace {

// Interlaced video is broadcast-sized; one field of a smaller picture is a whole picture
// already, and the detector takes sharp synthetic detail there for combing.
constexpr int kSmallestInterlacedHeight = 480;

}  // namespace

TInterlacing PlanInterlacing(AVFieldOrder fieldOrder, int height, bool outputInterlaced,
                             bool optionDeinterlaces) {
  if (outputInterlaced || optionDeinterlaces) return TInterlacing::None;
  switch (fieldOrder) {
    case AV_FIELD_TT:
    case AV_FIELD_BB:
    case AV_FIELD_TB:
    case AV_FIELD_BT:
      return TInterlacing::Flagged;
    case AV_FIELD_UNKNOWN:
      return height >= kSmallestInterlacedHeight ? TInterlacing::Detect : TInterlacing::None;
    default:
      return TInterlacing::None;
  }
}

std::vector<TFilterStep> DeinterlaceSteps(TInterlacing plan, AVFieldOrder fieldOrder) {
  if (plan == TInterlacing::None || !lav::avfilter_get_by_name("bwdif")) return {};
  std::vector<TFilterStep> steps;
  if (plan == TInterlacing::Detect) {
    if (!lav::avfilter_get_by_name("idet")) return {};
    // The detector marks each picture; only the marked ones are deinterlaced.
    steps.push_back({"idet", ""});
    steps.push_back({"bwdif", "mode=send_frame:parity=auto:deint=interlaced"});
    return steps;
  }
  // The field shown first: TT and BT show the top field first.
  const bool topFirst = fieldOrder == AV_FIELD_TT || fieldOrder == AV_FIELD_BT;
  steps.push_back(
      {"bwdif", topFirst ? "mode=send_frame:parity=tff:deint=all" : "mode=send_frame:parity=bff:deint=all"});
  return steps;
}

}  // namespace vm
