/*
 * Builds a list entry for one file from a single open of the probe, and closes the probe on both
 * outcomes.
 */
#include "cli/file_entry.h"

#include <filesystem>

#include "common/text_format.h"
#include "engine/audio_tracks.h"

namespace vm::cli {

bool DescribeFile(TAVProbe& probe, const std::string& path, int id, TTree& entry, std::string& error) {
  if (!probe.Open(path)) {
    error = probe.LastError();
    probe.Close();
    return false;
  }
  // The entry is reset only after a successful open, so a failure leaves it untouched. The video
  // fields keep their defaults for files without video.
  entry = TTree{};
  entry.ID = id;
  entry.FilePath = path;
  entry.FileName = std::filesystem::path(path).filename().string();
  entry.OutputBase = path;
  entry.ProfileName = entry.EstimatedSize = entry.State = kNoProfileText;
  entry.ProfileIndex = -1;
  entry.Volume = -1;
  TFileStreamInfo file;
  probe.GetFileStreamInfo(file);
  entry.Duration = file.Duration;
  // An unknown (negative) duration is formatted as kNoTime, and the text is cut to its first eight
  // characters.
  entry.DurationText = FormatTime(file.Duration < 0 ? kNoTime : file.Duration).substr(0, 8);
  entry.HasAudio = probe.AudioStreamCount() > 0;
  entry.HasVideo = probe.VideoStreamCount() > 0;
  if (probe.FormatContext()) entry.AudioTracks = AudioTrackLines(*probe.FormatContext());
  if (entry.HasVideo) {
    TVideoStreamInfo video;
    probe.GetVideoStreamInfo(video);
    entry.SourceWidth = video.Width;
    entry.SourceHeight = video.Height;
    entry.SourcePixelAspect = video.SampleAspect > 0 ? video.SampleAspect : 0;
  }
  probe.Close();
  return true;
}

}  // namespace vm::cli
