#pragma once
// The name shown for a stream's codec, decoder side: "name(long name)" of the decoder,
// else a name made from the codec id or tag.
#include <string>

#include "engine/av_headers.h"

namespace vm {

std::string DecoderCodecName(const AVCodecParameters& parameters);

}  // namespace vm
