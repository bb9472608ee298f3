#pragma once
// Some encoder libraries print their banners and notes to the terminal themselves, past the
// codec library's log. They are kept to errors so that only the engine's log speaks.
#include "engine/av_headers.h"

namespace vm {

// Process-wide settings those libraries read when they start; call before any worker runs.
void QuietEncoderLibraries();

// Per encoder, before it is opened: its own log level, unless the options already set one.
void QuietEncoder(AVCodecContext& context);

}  // namespace vm
