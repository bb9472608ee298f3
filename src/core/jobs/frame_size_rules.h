#pragma once
// Frame sizes the video encoders refuse. The conversion says so before it starts rather
// than failing the task when the encoder opens.
#include <string>

#include "engine/transcode/transcode_records.h"

namespace vm {

// The message for an output whose frame (picture and bars) the named encoder cannot take,
// or that 4:2:0 video cannot have; empty when the size will do.
std::string FrameSizeProblemText(const TOutputOptions& output);

// What the named encoder needs the width and height to be multiples of (1: anything).
int FrameSizeMultiple(const std::string& videoCodec);

}  // namespace vm
