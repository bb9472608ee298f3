// The audio streams of an output: the chosen source track, or every track of the first
// input when all are asked for.
#include <algorithm>

#include "engine/audio_tracks.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {

void TCustomFFmpeg::AddAudioTracks(TOutputFile& of) {
  TOptionState& o = options_.State();
  const int track = o.AudioTrack;
  o.AudioTrack = kDefaultAudioTrack;  // the choice belongs to this output only
  int count = 1;
  if (track == kAllAudioTracks && !inputs_.empty())
    count = std::max<int>(1, static_cast<int>(AudioTracks(*inputs_.front().ctx).size()));
  // Each stream is made with the same codec choice, which adding a stream consumes.
  const std::string codecName = o.AudioCodecName;
  const bool copy = o.AudioStreamCopy;
  for (int t = 1; t <= count; ++t) {
    o.AudioCodecName = codecName;
    o.AudioStreamCopy = copy;
    AddAudioStream(of);
    of.streams.back().audioTrack = track == kAllAudioTracks ? (count > 1 ? t : kDefaultAudioTrack) : track;
  }
}

}  // namespace vm
