#pragma once
// How a choice of audio track is written wherever it is kept (list entries, option records,
// the command line): 0 the default track (the one marked default, else the first), 1..n that
// track in file order, kAllAudioTracks every track.

namespace vm {

inline constexpr int kDefaultAudioTrack = 0;
inline constexpr int kAllAudioTracks = -1;

}  // namespace vm
