#pragma once
// Describing a source file for the list: its duration and size texts and stream facts,
// read with the main probe.
#include <string>

#include "core/catalogue/tree_entry.h"
#include "media/custom_av_probe.h"

namespace vm {

// 8 characters starting 10 after the first "Duration:" ("00:01:10"); the preview shows 12.
std::string DurationTextOf(const std::string& infoText, std::size_t length = 8);
// The text after "File Size: " up to the next CR (at most 50 characters), upper-cased.
std::string SizeTextOf(const std::string& infoText);

// Opens the file with the probe and fills the entry's described fields (DurationText,
// SizeText, Duration, HasAudio, HasVideo, SourceWidth, SourceHeight, AudioTracks). The probe
// stays open; the caller closes it. On failure returns false with the probe's error text.
bool DescribeFile(TCustomAVProbe& probe, const std::string& path, TTree& entry, std::string& error);

// A fresh top-level entry for a described file: no profile yet, keeps the source's volume.
void InitNewEntry(TTree& entry, const std::string& path, int id);

}  // namespace vm
