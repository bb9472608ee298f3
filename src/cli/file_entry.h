#pragma once
// A list entry for one source file, described by the probe as the window's list does it.
#include <string>

#include "core/catalogue/tree_entry.h"
#include "media/av_probe.h"

namespace vm::cli {

// False with the probe's message when the file cannot be opened.
bool DescribeFile(TAVProbe& probe, const std::string& path, int id, TTree& entry, std::string& error);

}  // namespace vm::cli
