#pragma once
// The list's "Estimated Size" text: bit rates times duration, in decimal megabytes.
#include <cstdint>
#include <string>

#include "core/catalogue/tree_entry.h"

namespace vm {

inline constexpr char kUnknownEstimate[] = "\u2014";

// "3.84 MB" for 60 s at 128 + 384 kbit/s. An unknown or negative duration counts as 0;
// without a bit rate the size is unknown.
std::string EstimatedSizeText(std::int64_t durationUs, std::int64_t audioBitrate, std::int64_t videoBitrate);

// The duration an entry's output will have: its clip while the clip is on, else the whole file.
std::int64_t OutputDuration(const TTree& entry);

// The entry's estimate from its own bit rates and OutputDuration; its target size when it has one.
std::string EstimatedSizeText(const TTree& entry);

}  // namespace vm
