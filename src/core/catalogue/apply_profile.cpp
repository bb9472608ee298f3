#include "core/catalogue/apply_profile.h"

#include "core/catalogue/estimated_size.h"
#include "engine/audio_track_numbers.h"

namespace vm {

bool ProfileSuitsEntry(const TTree& entry, const TFormat& profile) {
  return entry.HasVideo || !profile.HasVideo();
}

void ApplyProfileToEntry(TTree& entry, const TFormat& p, int index) {
  entry.ProfileIndex = index;
  entry.ProfileName = p.Name;
  entry.FourCC = p.FourCC;
  entry.Extension = p.Extension;
  entry.Width = p.Width;
  entry.Height = p.Height;
  entry.UserSize = false;
  entry.VideoBitrate = p.Video_Bitrate;
  entry.FrameRate = p.Frame_Rate;
  entry.SampleRate = p.Sample_Rate;
  entry.AudioBitrate = p.Audio_Bitrate;
  entry.Channels = p.Channels;
  entry.Interpolation = p.Interpolation;
  entry.ResizeStyle = p.ResizeStyle;
  entry.Zoom = p.Zoom;
  entry.AudioEncoder = p.AudioEncoder;
  entry.VideoEncoder = p.VideoEncoder;
  entry.Norm = p.Norm;
  entry.Formate = p.Formate;
  entry.KeepHdr = p.KeepHdr;
  entry.CopyStreams = ProfileCopyStreams(p);
  // A target the user set outlives a change of profile, unless the profile has its own.
  if (p.TargetSize > 0) entry.TargetSize = p.TargetSize;
  // A track the user picked stays; "all" comes and goes with the profile.
  if (p.AllAudioTracks)
    entry.AudioTrack = kAllAudioTracks;
  else if (entry.AudioTrack == kAllAudioTracks)
    entry.AudioTrack = kDefaultAudioTrack;
  entry.EstimatedSize = EstimatedSizeText(entry);
  // An entry whose source is gone stays unconvertible whatever its settings.
  if (entry.State != kMissingState) entry.State = "Ready";
}

int ApplyProfile(const std::vector<TTree*>& entries, const TProfileCatalogue& catalogue, int index) {
  if (!catalogue.IsValidIndex(index)) return 0;
  const TFormat& p = catalogue.FormatList()[static_cast<std::size_t>(index)];
  int applied = 0;
  for (TTree* entry : entries) {
    if (entry == nullptr || !ProfileSuitsEntry(*entry, p)) continue;
    ApplyProfileToEntry(*entry, p, index);
    ++applied;
  }
  return applied;
}

}  // namespace vm
