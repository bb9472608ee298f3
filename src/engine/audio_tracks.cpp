/*
 * Lists a file's audio streams in file order, resolves a user's track number to a stream index,
 * and names tracks in the text that the list and the settings show.
 */
#include "engine/audio_tracks.h"

#include "engine/av_entry_points.h"

namespace vm {

std::vector<TAudioTrack> AudioTracks(const AVFormatContext& context) {
  std::vector<TAudioTrack> tracks;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& st = *context.streams[i];
    if (st.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    TAudioTrack t;
    t.Stream = static_cast<int>(i);
    const AVDictionaryEntry* language = lav::av_dict_get(st.metadata, "language", nullptr, 0);
    // A missing or empty language tag becomes "und".
    t.Language = language && *language->value ? language->value : "und";
    t.Channels = st.codecpar->ch_layout.nb_channels;
    t.Default = st.disposition & AV_DISPOSITION_DEFAULT;
    tracks.push_back(std::move(t));
  }
  return tracks;
}

int AudioTrackStream(const AVFormatContext& context, int track) {
  const std::vector<TAudioTrack> tracks = AudioTracks(context);
  if (tracks.empty()) return -1;
  // Numbers from 1 map to position track - 1. For streams 1 and 3, track 2 gives stream 3 and
  // track 3 gives -1.
  if (track >= 1) return track <= static_cast<int>(tracks.size()) ? tracks[track - 1].Stream : -1;
  // Track 0 and kAllAudioTracks both reach here: the first track marked default, otherwise the
  // first audio track.
  for (const TAudioTrack& t : tracks)
    if (t.Default) return t.Stream;
  return tracks.front().Stream;
}

std::string AudioTrackText(const TAudioTrack& track) {
  return track.Language + ", " + std::to_string(track.Channels) +
         (track.Channels == 1 ? " channel" : " channels");
}

std::string AudioTrackLines(const AVFormatContext& context) {
  std::string lines;
  for (const TAudioTrack& track : AudioTracks(context)) lines += AudioTrackText(track) + "\n";
  return lines;
}

}  // namespace vm
