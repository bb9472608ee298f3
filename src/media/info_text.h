#pragma once
// The multi-line description of an open container, in the style of the codec library's
// format dump. The conversion list and the information window read it by its labels
// ("File Name: ", "Duration: ", "File Size: ", "Bit Rate: ", "Video: ", "Audio: "), so
// labels and order must stay as they are. A file with several audio tracks ends with one
// "Audio Track <n>: " line per track.
#include <cstdint>
#include <string>

#include "engine/av_headers.h"

namespace vm {

std::string ProbeInfoText(const AVFormatContext& context, std::int64_t fileSize);

// A frame rate or time-base inverse as the dump writes it: ", 29.97 fps", ", 25 tbr",
// ", 90k tbn".
std::string RateText(AVRational rate, const char* unit);

// The container's creation stamp in seconds since 1970 (UTC), 0 when it carries none.
std::int64_t CreationStamp(const AVFormatContext& context);
// The number a tag starts with ("3/12" -> 3), 0 for none.
int LeadingNumber(const char* text);

// "language" is shown in the stream line, never in a metadata block.
std::string MetadataBlock(const AVDictionary* metadata, const std::string& indent);

}  // namespace vm
