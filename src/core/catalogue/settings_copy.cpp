/*
 * Takes a snapshot of a TTree's output settings and puts them back. Take copies the fields into a
 * TSettingsCopy, and RestoreInto copies the same fields into the entry. The effect, crop, clip and
 * source fields are not part of the copy, so a restore leaves them as the entry has them at that
 * moment.
 */
#include "core/catalogue/settings_copy.h"

#include "core/catalogue/estimated_size.h"

namespace vm {

TSettingsCopy TSettingsCopy::Take(const TTree& e) {
  TSettingsCopy c;
  c.ProfileIndex = e.ProfileIndex;
  c.ProfileName = e.ProfileName;
  c.Width = e.Width;
  c.Height = e.Height;
  c.VideoBitrate = e.VideoBitrate;
  c.FrameRate = e.FrameRate;
  c.SampleRate = e.SampleRate;
  c.AudioBitrate = e.AudioBitrate;
  c.Channels = e.Channels;
  c.Interpolation = e.Interpolation;
  c.ResizeStyle = e.ResizeStyle;
  c.Zoom = e.Zoom;
  c.AudioEncoder = e.AudioEncoder;
  c.VideoEncoder = e.VideoEncoder;
  c.Norm = e.Norm;
  c.Formate = e.Formate;
  c.Aspect = e.Aspect;
  c.Volume = e.Volume;
  c.UserSize = e.UserSize;
  c.KeepHdr = e.KeepHdr;
  c.AudioTrack = e.AudioTrack;
  c.SubtitlesOff = e.SubtitlesOff;
  c.CopyStreams = e.CopyStreams;
  c.TargetSize = e.TargetSize;
  return c;
}

void TSettingsCopy::RestoreInto(TTree& e) const {
  e.ProfileIndex = ProfileIndex;
  e.ProfileName = ProfileName;
  e.Width = Width;
  e.Height = Height;
  e.VideoBitrate = VideoBitrate;
  e.FrameRate = FrameRate;
  e.SampleRate = SampleRate;
  e.AudioBitrate = AudioBitrate;
  e.Channels = Channels;
  e.Interpolation = Interpolation;
  e.ResizeStyle = ResizeStyle;
  e.Zoom = Zoom;
  e.AudioEncoder = AudioEncoder;
  e.VideoEncoder = VideoEncoder;
  e.Norm = Norm;
  e.Formate = Formate;
  e.Aspect = Aspect;
  e.Volume = Volume;
  e.UserSize = UserSize;
  e.KeepHdr = KeepHdr;
  e.AudioTrack = AudioTrack;
  e.SubtitlesOff = SubtitlesOff;
  e.CopyStreams = CopyStreams;
  e.TargetSize = TargetSize;
  // Recomputed last, from the restored fields, so the estimate matches the settings put back
  // rather than the ones being cancelled.
  e.EstimatedSize = EstimatedSizeText(e);
}

}  // namespace vm
