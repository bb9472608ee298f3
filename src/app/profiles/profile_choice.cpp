/*
 * ChooseProfile returns before writing anything when the selection is empty or no entry took the
 * profile; otherwise it stores the menu group and item under [LastClick] and lets
 * ChooseDefaultProfile decide whether the default moves. ApplyQuickSettingChange first sets the
 * field of the box that changed, then every field whose box text is present, and ends by
 * refreshing the entry's state and size estimate.
 */
#include "app/profiles/profile_choice.h"

#include "core/catalogue/apply_profile.h"
#include "core/catalogue/estimated_size.h"
#include "core/catalogue/quick_setting_values.h"
#include "core/catalogue/recent_profiles.h"

namespace vm {

TProfileChoice ChooseProfile(const std::vector<TTree*>& entries, const TProfileCatalogue& catalogue,
                             TIniFile& setup, int& defaultProfile, int index, const std::string& rootName,
                             int subitem) {
  TProfileChoice choice;
  if (entries.empty()) return choice;
  choice.Applied = ApplyProfile(entries, catalogue, index);
  // Applied counts the entries that took the profile; zero means none suited it, and the setup
  // file stays untouched.
  if (choice.Applied == 0) return choice;
  setup.WriteString("LastClick", "Root", rootName);
  setup.WriteInteger("LastClick", "Subitem", subitem);
  choice.DefaultChanged = ChooseDefaultProfile(setup, defaultProfile, index);
  return choice;
}

void ApplyQuickSettingChange(TTree& e, TQuickBox sender, const TQuickSettingTexts& t) {
  switch (sender) {
    case TQuickBox::Video_size:
    case TQuickBox::Video_size1:
      FrameSizeFromText(t.SenderText, e.Width, e.Height);
      // A size text containing '*' marks the size as user-set; the parsed width and height are
      // stored either way.
      if (t.SenderText.find('*') != std::string::npos) e.UserSize = true;
      break;
    case TQuickBox::video_quality:
    case TQuickBox::video_quality1:
      // An empty text leaves the bitrate alone; otherwise the text is parsed, with the current
      // value passed in.
      if (!t.SenderText.empty()) e.VideoBitrate = VideoBitrateFromText(t.SenderText, e.VideoBitrate);
      break;
    case TQuickBox::audio_quality:
    case TQuickBox::audio_quality1:
      if (!t.SenderText.empty()) e.AudioBitrate = AudioBitrateFromText(t.SenderText, e.AudioBitrate);
      break;
    case TQuickBox::Other:
      break;
  }
  // Encoders and the aspect are stored as text, unparsed.
  if (t.Video_Encoder) e.VideoEncoder = *t.Video_Encoder;
  if (t.Video_FrameRate) e.FrameRate = FrameRateFromText(*t.Video_FrameRate, e.FrameRate);
  if (t.AspectRatio) e.Aspect = *t.AspectRatio;
  if (t.Norm) e.Norm = IntegerFromText(*t.Norm, e.Norm);
  if (t.Audio_Encoder) e.AudioEncoder = *t.Audio_Encoder;
  if (t.Audio_SampleRate) e.SampleRate = SampleRateFromText(*t.Audio_SampleRate, e.SampleRate);
  if (t.Channels) e.Channels = ChannelsFromText(*t.Channels, e.Channels);
  // Its first item, "Keep original volume", is no number: -1 keeps the source's volume.
  if (t.Audio_Volume) e.Volume = IntegerFromText(*t.Audio_Volume, -1);
  if (e.State != kMissingState) e.State = "Ready";  // a gone source stays unconvertible
  // The estimate is computed after every field above is set, so it reflects all of them.
  e.EstimatedSize = EstimatedSizeText(e);
}

}  // namespace vm
