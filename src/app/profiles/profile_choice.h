#pragma once
// Choosing a profile from the menu and changing a quick setting, without a window.
#include <optional>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "core/catalogue/profile_catalogue.h"
#include "core/catalogue/tree_entry.h"

namespace vm {

struct TProfileChoice {
  int Applied = 0;              // entries that took the profile
  bool DefaultChanged = false;  // the default moved and the recent list with it
};

// A profile item was clicked: applies the profile to the entries it suits. Only when one took
// it are [LastClick] "Root"/"Subitem" written and, for another profile than the default, the
// default and the recent list moved. An empty selection or a video profile for audio-only
// entries changes nothing at all.
TProfileChoice ChooseProfile(const std::vector<TTree*>& entries, const TProfileCatalogue& catalogue,
                             TIniFile& setup, int& defaultProfile, int index, const std::string& rootName,
                             int subitem);

// The box a quick-setting change came from.
enum class TQuickBox {
  Video_size,
  Video_size1,
  video_quality,
  video_quality1,
  audio_quality,
  audio_quality1,
  Other
};

// The texts of the boxes a change reads; a box that does not exist (the profile settings
// window is not there) leaves its field alone.
struct TQuickSettingTexts {
  std::string SenderText;  // the changed box's text
  std::optional<std::string> Video_Encoder, Video_FrameRate, AspectRatio, Norm, Audio_Encoder,
      Audio_SampleRate, Channels, Audio_Volume;
};

// Video_sizeChange on one entry: the sender's value, then the profile settings boxes; the
// entry becomes "Ready" and gets a new estimate.
void ApplyQuickSettingChange(TTree& entry, TQuickBox sender, const TQuickSettingTexts& texts);

}  // namespace vm
