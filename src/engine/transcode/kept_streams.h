#pragma once
// What an output keeps of its sources beside the converted picture and sound: the
// container's tags, an audio file's cover picture and the subtitle tracks, as far as the
// output's format can hold them.
#include <string>

#include "engine/av_entry_points.h"

namespace vm {

// How one subtitle track of a source goes into an output.
struct TSubtitleRoute {
  bool Kept = false;
  bool Copy = false;    // stored as it is (picture subtitles)
  std::string Encoder;  // else converted by this text encoder
};

// Text subtitles become the format's text kind (Matroska keeps the source's own kind where
// it can hold it); picture subtitles are stored unchanged in Matroska only.
TSubtitleRoute RouteSubtitle(const AVOutputFormat& format, AVCodecID source);
// Why a track of that kind is not kept, with the output named as its extension shows it
// ("MP3 has no subtitles").
std::string SubtitleLossReason(const AVOutputFormat& format, const std::string& outputName, AVCodecID source);
// "2 subtitle tracks not kept: MP3 has no subtitles".
std::string SubtitlesNotKeptText(int count, const std::string& reason);

// Formats that store a cover picture of an audio file (ID3 picture, MP4 "covr", FLAC
// picture block) take JPEG and PNG pictures.
bool CarriesCover(const AVOutputFormat& format, AVCodecID picture);

// The source's tags that describe the recording go onto the output; tags set already (the
// user's own) stay, and what only describes the source file (its brand, its muxer) is left.
void CopyContainerTags(const AVDictionary* source, AVDictionary** output);
// MP4 and QuickTime files keep a phone's com.apple.quicktime.* keys only in the muxer's
// metadata-keys mode: true when the output is of that kind and has such keys.
bool WantsQuickTimeKeys(const AVFormatContext& output);

}  // namespace vm
