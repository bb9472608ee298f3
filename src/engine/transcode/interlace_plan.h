#pragma once
// Whether an output deinterlaces its source, and the filters that do it: interlaced
// pictures made progressive before scaling, one picture out for each picture in.
#include <vector>

#include "engine/av_headers.h"
#include "engine/transcode/colour_plan.h"

namespace vm {

enum class TInterlacing {
  None,     // progressive source, interlaced output, or already deinterlaced by the option
  Flagged,  // the stream says which field comes first
  Detect,   // no flag: pictures the detector finds interlaced are deinterlaced
};

// fieldOrder: the stream's; height: its stored picture height; outputInterlaced: the
// encoder writes fields; optionDeinterlaces: the "deinterlace" option already does it.
TInterlacing PlanInterlacing(AVFieldOrder fieldOrder, int height, bool outputInterlaced,
                             bool optionDeinterlaces);

// The filter chain for the plan (empty for None or when the libraries lack it).
std::vector<TFilterStep> DeinterlaceSteps(TInterlacing plan, AVFieldOrder fieldOrder);

}  // namespace vm
