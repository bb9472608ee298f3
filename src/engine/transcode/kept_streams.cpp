/*
 * Decides, from an output's muxer and a source stream's codec, how subtitle tracks and cover
 * pictures are carried over, and builds the user-facing text for dropped tracks. Codec descriptor
 * properties sort subtitles into picture and text kinds. Matroska and the MOV family of muxers get
 * their own rules. The output's extension, without a trailing ".part", names the format in
 * messages. The container-tag helpers filter which source tags reach the output and report whether
 * QuickTime metadata keys are present.
 */
#include "engine/transcode/kept_streams.h"

#include <cctype>
#include <cstring>
#include <filesystem>

#include "common/text_format.h"

namespace vm {
namespace {

bool IsMatroska(const AVOutputFormat& format) {
  return std::strcmp(format.name, "matroska") == 0;
}

bool IsMovFamily(const AVOutputFormat& format) {
  for (const char* name : {"mov", "mp4", "ipod", "3gp", "3g2", "psp", "ismv", "f4v"})
    if (std::strcmp(format.name, name) == 0) return true;
  return false;
}

// An id with no descriptor yields 0, so RouteSubtitle treats it as neither picture nor text and
// drops it.
int SubtitleProps(AVCodecID id) {
  const AVCodecDescriptor* d = lav::avcodec_descriptor_get(id);
  return d ? d->props : 0;
}

// The text subtitle kind a format stores: MP4's muxer names no default, yet it holds
// mov_text as QuickTime does.
AVCodecID TextKind(const AVOutputFormat& format) {
  if (IsMovFamily(format)) return AV_CODEC_ID_MOV_TEXT;
  return (SubtitleProps(format.subtitle_codec) & AV_CODEC_PROP_TEXT_SUB) ? format.subtitle_codec
                                                                         : AV_CODEC_ID_NONE;
}

std::string EncoderName(AVCodecID id) {
  const AVCodec* codec = lav::avcodec_find_encoder(id);
  return codec ? codec->name : "";
}

std::string Capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The output as the user names it: its extension in capitals, else the format's name.
std::string ShownKind(const AVOutputFormat& format, const std::string& outputName) {
  std::string name = outputName;
  // "clip.mkv.part" becomes "clip.mkv", so the extension is ".mkv" and the shown kind "MKV".
  if (name.ends_with(".part")) name.resize(name.size() - 5);
  std::string ext = std::filesystem::path(name).extension().string();
  // A size above 1 skips an extension that is a bare "." and falls back to the muxer's name, as it
  // does when there is no extension at all.
  if (ext.size() > 1) return Capitals(ext.substr(1));
  return Capitals(format.name);
}

}  // namespace

TSubtitleRoute RouteSubtitle(const AVOutputFormat& format, AVCodecID source) {
  TSubtitleRoute route;
  const int props = SubtitleProps(source);
  if (props & AV_CODEC_PROP_BITMAP_SUB) {
    // Picture subtitles are kept only by copying into Matroska, and only when avformat_query_codec
    // returns exactly 1.
    route.Kept = route.Copy = IsMatroska(format) && lav::avformat_query_codec(&format, source, 0) == 1;
    return route;
  }
  if (!(props & AV_CODEC_PROP_TEXT_SUB)) return route;
  // Matroska first tries an encoder for the source's own codec. If none is found, the format's
  // text kind is tried next.
  if (IsMatroska(format) && lav::avformat_query_codec(&format, source, 0) == 1)
    route.Encoder = EncoderName(source);
  if (route.Encoder.empty() && TextKind(format) != AV_CODEC_ID_NONE)
    route.Encoder = EncoderName(TextKind(format));
  // A track is kept only if some encoder name was found.
  route.Kept = !route.Encoder.empty();
  return route;
}

std::string SubtitleLossReason(const AVOutputFormat& format, const std::string& outputName,
                               AVCodecID source) {
  const std::string kind = ShownKind(format, outputName);
  // The reason depends first on whether the format stores subtitles at all, then on whether the
  // source track is a picture or text kind.
  if (format.subtitle_codec == AV_CODEC_ID_NONE && TextKind(format) == AV_CODEC_ID_NONE)
    return kind + " has no subtitles";
  if (SubtitleProps(source) & AV_CODEC_PROP_BITMAP_SUB) return kind + " cannot hold picture subtitles";
  return kind + " cannot hold text subtitles";
}

std::string SubtitlesNotKeptText(int count, const std::string& reason) {
  return std::to_string(count) + (count == 1 ? " subtitle track" : " subtitle tracks") +
         " not kept: " + reason;
}

bool CarriesCover(const AVOutputFormat& format, AVCodecID picture) {
  if (picture != AV_CODEC_ID_MJPEG && picture != AV_CODEC_ID_PNG) return false;
  for (const char* name : {"mp3", "flac", "ipod", "mp4", "mov"})
    if (std::strcmp(format.name, name) == 0) return true;
  return false;
}

void CopyContainerTags(const AVDictionary* source, AVDictionary** output) {
  const AVDictionaryEntry* tag = nullptr;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so the loop walks the whole
  // source dictionary in order.
  while ((tag = lav::av_dict_get(source, "", tag, AV_DICT_IGNORE_SUFFIX))) {
    bool fileOnly = false;
    for (const char* key : {"major_brand", "minor_version", "compatible_brands", "encoder", "duration"})
      fileOnly |= SameText(tag->key, key);
    // AV_DICT_DONT_OVERWRITE leaves any value the output already has.
    if (!fileOnly) lav::av_dict_set(output, tag->key, tag->value, AV_DICT_DONT_OVERWRITE);
  }
}

bool WantsQuickTimeKeys(const AVFormatContext& output) {
  if (!output.oformat || !IsMovFamily(*output.oformat)) return false;
  // The prefix search with AV_DICT_IGNORE_SUFFIX finds any key starting with
  // "com.apple.quicktime.".
  return lav::av_dict_get(output.metadata, "com.apple.quicktime.", nullptr, AV_DICT_IGNORE_SUFFIX) != nullptr;
}

}  // namespace vm
