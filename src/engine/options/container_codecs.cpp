/*
 * Answers whether an output file with a given extension can carry the stream that a named encoder
 * produces, judged by that encoder's codec id. The encoder name is first resolved through
 * CurrentCodecName. For extensions that promise one codec family, a fixed list decides alone.
 * Otherwise the muxer found by extension decides: its default video or audio codec is accepted, a
 * short list of refusals is rejected, and everything else goes to avformat_query_codec at normal
 * compliance.
 */
#include "engine/options/container_codecs.h"

#include <initializer_list>

#include "common/text_format.h"
#include "engine/av_entry_points.h"
#include "engine/options/codec_compat.h"

namespace vm {
namespace {

struct TCodecList {
  const char* Extension;
  std::initializer_list<AVCodecID> Codecs;
};

bool Listed(std::initializer_list<AVCodecID> codecs, AVCodecID id) {
  for (AVCodecID c : codecs)
    if (c == id) return true;
  return false;
}

// Files whose name tells the codec family: only that family goes into them, whatever else
// the container could carry. Also the Ogg and MPEG program streams, whose muxers answer
// the query for their default codecs only.
const TCodecList kOnly[] = {
    {".wav",
     {AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_F32LE,
      AV_CODEC_ID_PCM_U8}},
    {".wma", {AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2}},
    {".wmv", {AV_CODEC_ID_WMV1, AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2, AV_CODEC_ID_MP3}},
    {".ogg",
     {AV_CODEC_ID_THEORA, AV_CODEC_ID_VP8, AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS, AV_CODEC_ID_FLAC,
      AV_CODEC_ID_SPEEX}},
    {".ogv", {AV_CODEC_ID_THEORA, AV_CODEC_ID_VP8, AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS, AV_CODEC_ID_FLAC}},
    {".oga", {AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS, AV_CODEC_ID_FLAC, AV_CODEC_ID_SPEEX}},
    {".mpg",
     {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3, AV_CODEC_ID_AC3}},
    {".mpeg",
     {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3, AV_CODEC_ID_AC3}},
};

// What the query allows but the muxer refuses at normal strictness.
const TCodecList kRefused[] = {
    {".mp4", {AV_CODEC_ID_FLAC}},
    {".m4v", {AV_CODEC_ID_FLAC}},
    {".mov", {AV_CODEC_ID_FLAC, AV_CODEC_ID_OPUS, AV_CODEC_ID_VP8, AV_CODEC_ID_VP9}},
    {".flv", {AV_CODEC_ID_MPEG4, AV_CODEC_ID_H263}},
};

// Exact, case-sensitive match, so the caller passes the extension already lower-cased.
const TCodecList* Find(const TCodecList* begin, const TCodecList* end, const std::string& extension) {
  for (const TCodecList* l = begin; l != end; ++l)
    if (extension == l->Extension) return l;
  return nullptr;
}

}  // namespace

THolding ContainerHolds(const std::string& extension, const std::string& encoderName) {
  // Any missing entry point means nothing can be told.
  if (!lav::avcodec_find_encoder_by_name || !lav::av_guess_format || !lav::avformat_query_codec)
    return THolding::Unknown;
  const AVCodec* codec = lav::avcodec_find_encoder_by_name(CurrentCodecName(encoderName).c_str());
  if (!codec) return THolding::Unknown;
  std::string ext = LowerCase(extension);
  // RealMedia profiles name their video codec in the extension.
  if (ext == ".rm10" || ext == ".rm20") ext = ".rm";
  // Checked before any muxer lookup, so these extensions are answered even where no muxer claims
  // them.
  if (const TCodecList* only = Find(std::begin(kOnly), std::end(kOnly), ext))
    return Listed(only->Codecs, codec->id) ? THolding::Yes : THolding::No;
  // A dummy file name such as "x.mp4" lets the library pick the muxer by extension alone.
  const AVOutputFormat* format = lav::av_guess_format(nullptr, ("x" + ext).c_str(), nullptr);
  if (!format) return THolding::Unknown;
  // A muxer's own default codecs are accepted before the refusal list is consulted.
  if (codec->id == format->video_codec || codec->id == format->audio_codec) return THolding::Yes;
  if (const TCodecList* refused = Find(std::begin(kRefused), std::end(kRefused), ext))
    if (Listed(refused->Codecs, codec->id)) return THolding::No;
  // Only an answer of 1 counts; both 0 and a negative cannot-tell answer give No.
  return lav::avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) == 1 ? THolding::Yes
                                                                                 : THolding::No;
}

}  // namespace vm
