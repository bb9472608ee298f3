/*
 * Turns a probe's info text and stream facts into the fields a list entry shows, and gives a new
 * top-level entry its defaults. DescribeFile opens the probe, cuts the duration and size texts out
 * of its info text with DurationTextOf and SizeTextOf, then copies duration, stream presence,
 * picture size, pixel aspect and audio track lines into the entry.
 */
#include "core/list/describe_file.h"

#include <filesystem>

#include "common/text_format.h"
#include "engine/audio_tracks.h"

namespace vm {

std::string DurationTextOf(const std::string& info, std::size_t length) {
  const std::size_t at = info.find("Duration:");
  // The value starts 10 characters after the label's start, past "Duration:" and one space; a
  // label too near the end gives an empty text instead of a substr that would throw.
  if (at == std::string::npos || at + 10 > info.size()) return std::string();
  return info.substr(at + 10, length);
}

std::string SizeTextOf(const std::string& info) {
  static const std::string label = "File Size: ";
  const std::size_t at = info.find(label);
  if (at == std::string::npos) return std::string();
  std::string value = info.substr(at + label.size(), 50);
  const std::size_t cr = value.find('\r');
  if (cr != std::string::npos) value.resize(cr);
  for (char& c : value)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return value;
}

bool DescribeFile(TCustomAVProbe& probe, const std::string& path, TTree& entry, std::string& error) {
  if (!probe.Open(path)) {
    error = probe.LastError();
    probe.Close();
    return false;
  }
  const std::string info = probe.GetInfoText();
  entry.DurationText = DurationTextOf(info);
  entry.SizeText = SizeTextOf(info);
  TFileStreamInfo file;
  probe.GetFileStreamInfo(file);
  entry.Duration = file.Duration;
  entry.HasAudio = probe.AudioStreamCount() > 0;
  entry.HasVideo = probe.VideoStreamCount() > 0;
  TVideoStreamInfo video;
  probe.GetVideoStreamInfo(video);
  entry.SourceWidth = video.Width;
  entry.SourceHeight = video.Height;
  // A zero or negative sample aspect is stored as 0.
  entry.SourcePixelAspect = video.SampleAspect > 0 ? video.SampleAspect : 0;
  entry.AudioTracks = probe.FormatContext() ? AudioTrackLines(*probe.FormatContext()) : std::string();
  return true;
}

void InitNewEntry(TTree& entry, const std::string& path, int id) {
  entry.ID = id;
  entry.FilePath = path;
  entry.FileName = std::filesystem::path(path).filename().string();
  entry.ProfileName = kNoProfileText;
  entry.EstimatedSize = kNoProfileText;
  entry.State = kNoProfileText;
  entry.ProfileIndex = -1;
  entry.Volume = -1;
  entry.OutputBase = path;
}

}  // namespace vm
