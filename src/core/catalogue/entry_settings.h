#pragma once
// What the quick-setting boxes show for one entry: each box's items (from the profile's value
// lists) and which of them the entry's value selects. The windows only copy this into their
// combo boxes.
#include <string>
#include <vector>

#include "core/catalogue/format.h"
#include "core/catalogue/tree_entry.h"

namespace vm {

struct TSettingChoices {
  std::vector<std::string> Items;
  int Selected = -1;  // -1: the entry's text is not among the items, nothing is selected
};

struct TEntrySettings {
  bool HasVideo = false;  // false: the four video boxes are empty
  TSettingChoices FrameSize, VideoBitrate, FrameRate, VideoEncoder;
  TSettingChoices AudioBitrate, SampleRate, Channels, AudioEncoder;
};

// The choices for `entry` under its profile. As the boxes are first shown, an empty encoder
// list of the profile becomes "Default" (in the catalogue) and an empty encoder of the entry
// becomes "Default" (in the entry); the video lists are only touched for a video profile.
TEntrySettings EntrySettings(TFormat& profile, TTree& entry);

}  // namespace vm
