#pragma once
// "info --json": what a probed file holds, as one JSON object for scripts.
#include <string>

#include "media/custom_av_probe.h"

namespace vm::cli {

// The opened file's container and streams; `path` is the name the user gave.
std::string InfoJson(const std::string& path, TCustomAVProbe& probe);

}  // namespace vm::cli
