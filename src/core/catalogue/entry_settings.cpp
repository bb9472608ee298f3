/*
 * Builds the quick-setting boxes for an entry: each box's items are one of the profile's value
 * lists split up, and the selection is where the entry's current value, written as text, sits
 * among them.
 */
#include "core/catalogue/entry_settings.h"

#include "core/catalogue/item_texts.h"

namespace vm {

namespace {

TSettingChoices Choices(const std::string& list, const std::string& text) {
  TSettingChoices c;
  c.Items = SplitList(list);
  c.Selected = IndexOfItem(c.Items, text);
  return c;
}

// Both arguments are references and are written back, so the profile's list and the entry's
// encoder keep "Default" once the boxes have been shown.
TSettingChoices EncoderChoices(std::string& list, std::string& encoder) {
  if (list.empty()) list = "Default";
  if (encoder.empty()) encoder = "Default";
  return Choices(list, encoder);
}

}  // namespace

TEntrySettings EntrySettings(TFormat& p, TTree& e) {
  TEntrySettings s;
  s.HasVideo = p.HasVideo();
  if (s.HasVideo) {
    s.FrameSize = Choices(p.SizeList, FrameSizeText(e.Width, e.Height));
    s.VideoBitrate = Choices(p.VideoBitrateList, VideoBitrateText(e.VideoBitrate));
    s.FrameRate = Choices(p.FrameRateList, FrameRateText(e.FrameRate));
    s.VideoEncoder = EncoderChoices(p.VideoEnclist, e.VideoEncoder);
  }
  s.AudioBitrate = Choices(p.AudioBitrateList, AudioBitrateText(e.AudioBitrate));
  s.SampleRate = Choices(p.SampleRateList, SampleRateText(e.SampleRate));
  s.Channels = Choices(p.ChannelsList, ChannelsText(e.Channels));
  s.AudioEncoder = EncoderChoices(p.AudioEnclist, e.AudioEncoder);
  return s;
}

}  // namespace vm
