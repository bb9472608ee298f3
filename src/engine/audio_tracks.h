#pragma once
// A source's audio tracks as the user counts them: every audio stream in file order,
// numbered from 1. Conversions, the list and the command line share this numbering.
#include <string>
#include <vector>

#include "engine/audio_track_numbers.h"
#include "engine/av_headers.h"

namespace vm {

struct TAudioTrack {
  int Stream = -1;       // stream index in the file
  std::string Language;  // "und" when the file names none
  int Channels = 0;
  bool Default = false;  // marked as the default track
};

std::vector<TAudioTrack> AudioTracks(const AVFormatContext& context);

// The stream index of a chosen track (kAllAudioTracks counts as the default one); -1 when
// the file has no such track.
int AudioTrackStream(const AVFormatContext& context, int track);

// "eng, 2 channels": how the list and the settings name a track.
std::string AudioTrackText(const TAudioTrack& track);
// Every track's text, each ended by a line break.
std::string AudioTrackLines(const AVFormatContext& context);

}  // namespace vm
