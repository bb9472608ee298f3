#pragma once
// The entry's audio track choice as its output can take it.
#include <string>
#include <vector>

#include "core/catalogue/tree_entry.h"

namespace vm {

// True for the containers that keep several audio tracks (extension with its dot, lower case).
bool KeepsSeveralAudioTracks(const std::string& extension);

// How many audio tracks the described source has.
int AudioTrackCount(const TTree& entry);

// What the settings offer for the entry: the default track, each source track
// ("2: fre, 1 channel"), and all tracks where the profile's container keeps several.
struct TAudioTrackChoices {
  std::vector<std::string> Items;
  std::vector<int> Values;  // the entry's AudioTrack for each item
  int Selected = 0;
};
TAudioTrackChoices AudioTrackChoices(const TTree& entry);

// The record's audio track: the entry's choice; "all" only where the container keeps several,
// else the default track.
int OutputAudioTrack(const TTree& entry, const std::string& extension);

}  // namespace vm
