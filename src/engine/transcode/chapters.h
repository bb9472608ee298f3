#pragma once
// Copying an input's chapters into an output, in the output's time.
#include <cstdint>

#include "engine/av_entry_points.h"

namespace vm {

// Appends the chapters of `in` that overlap the recorded section to `out`. startTime is
// the output's start and inputOffset the input's timestamp offset (both µs);
// recordingTime is the output's length in µs (INT64_MAX: no limit). A chapter is moved
// by (startTime - inputOffset) and clipped to the section. False when memory runs out.
bool CopyChapters(const AVFormatContext& in, AVFormatContext& out, std::int64_t startTime,
                  std::int64_t inputOffset, std::int64_t recordingTime);

}  // namespace vm
