/*
 * Turns an entry's newline-separated AudioTracks text into the settings box's items and matching
 * values, and limits "All tracks" to containers that keep several tracks. AudioTrackChoices offers
 * it only when the source has more than one track, and OutputAudioTrack falls back to the default
 * track when the output container cannot keep them.
 */
#include "core/catalogue/audio_track_choice.h"

#include <algorithm>
#include <sstream>

#include "common/text_format.h"
#include "engine/audio_track_numbers.h"

namespace vm {

bool KeepsSeveralAudioTracks(const std::string& extension) {
  return extension == ".mkv" || extension == ".mp4" || extension == ".m4v" || extension == ".mov";
}

int AudioTrackCount(const TTree& entry) {
  return static_cast<int>(std::count(entry.AudioTracks.begin(), entry.AudioTracks.end(), '\n'));
}

TAudioTrackChoices AudioTrackChoices(const TTree& entry) {
  TAudioTrackChoices c;
  c.Items.push_back("Default track");
  c.Values.push_back(kDefaultAudioTrack);
  std::istringstream lines(entry.AudioTracks);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    c.Items.push_back(std::to_string(++number) + ": " + line);
    c.Values.push_back(number);
  }
  // The extension is lower-cased first because KeepsSeveralAudioTracks compares exact lower-case
  // strings, so ".MKV" also counts.
  if (number > 1 && KeepsSeveralAudioTracks(LowerCase(entry.Extension))) {
    c.Items.push_back("All tracks");
    c.Values.push_back(kAllAudioTracks);
  }
  // The last matching value wins, and a choice not in the list leaves Selected at 0, the default
  // track.
  for (std::size_t i = 0; i < c.Values.size(); ++i)
    if (c.Values[i] == entry.AudioTrack) c.Selected = static_cast<int>(i);
  return c;
}

int OutputAudioTrack(const TTree& entry, const std::string& extension) {
  if (entry.AudioTrack == kAllAudioTracks && !KeepsSeveralAudioTracks(extension)) return kDefaultAudioTrack;
  return entry.AudioTrack;
}

}  // namespace vm
