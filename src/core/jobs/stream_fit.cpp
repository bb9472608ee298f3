#include "core/jobs/stream_fit.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/text_format.h"
#include "core/catalogue/format.h"
#include "engine/audio_tracks.h"
#include "engine/av_entry_points.h"
#include "engine/options/codec_compat.h"
#include "engine/transcode/colour_plan.h"
#include "engine/transcode/ext_options.h"
#include "engine/transcode/interlace_plan.h"
#include "media/custom_av_probe.h"

namespace vm {
namespace {

// Encoders spread their rate around the target: a source a little above the profile's rate
// is what encoding with that rate would have given.
constexpr double kRateMargin = 1.05;

bool WithinRate(int source, int profile) {
  if (profile <= 0) return true;
  return source > 0 && source <= profile * kRateMargin;
}

bool IsLossless(int codecId) {
  const AVCodecDescriptor* d = lav::avcodec_descriptor_get(AVCodecID(codecId));
  return d && (d->props & AV_CODEC_PROP_LOSSLESS) && !(d->props & AV_CODEC_PROP_LOSSY);
}

std::string ExtOption(const std::string& ext, const char* name) {
  std::string value;
  for (const auto& [key, v] : ParseExtOptions(ext))
    if (key == name) value = v;
  return value;
}

// The encoder the record names (in today's name), else the container's default one.
const AVCodec* OutputEncoder(const TOutputOptions& r, bool video) {
  const std::string& name = video ? r.VideoCodec : r.AudioCodec;
  if (!name.empty()) return lav::avcodec_find_encoder_by_name(CurrentCodecName(name).c_str());
  const AVOutputFormat* format = lav::av_guess_format(r.FileFormat.empty() ? nullptr : r.FileFormat.c_str(),
                                                      ("x" + r.FileExt).c_str(), nullptr);
  if (!format) return nullptr;
  return lav::avcodec_find_encoder(video ? format->video_codec : format->audio_codec);
}

// Profiles and levels that every player of the container plays: 8-bit 4:2:0 profiles, and
// levels up to those of the frame sizes the profile's box allows.
std::string ProfileMisfit(const TVideoStreamInfo& s, int boxWidth, int boxHeight) {
  const bool upToFullHd = boxWidth * boxHeight <= 1920 * 1088;
  switch (s.CodecId) {
    case AV_CODEC_ID_H264: {
      const int profile = s.Profile & ~FF_PROFILE_H264_CONSTRAINED;
      if (profile != FF_PROFILE_H264_BASELINE && profile != FF_PROFILE_H264_MAIN &&
          profile != FF_PROFILE_H264_HIGH)
        return "profile";
      if (s.Level <= 0 || s.Level > (upToFullHd ? 41 : 51)) return "level";
      return "";
    }
    case AV_CODEC_ID_HEVC:
      if (s.Profile != FF_PROFILE_HEVC_MAIN) return "profile";
      // The stored level is thirty times the level's number.
      if (s.Level <= 0 || s.Level > (upToFullHd ? 123 : 153)) return "level";
      return "";
    case AV_CODEC_ID_MPEG4:
      if (s.Profile >= 0 && s.Profile != FF_PROFILE_MPEG4_SIMPLE &&
          s.Profile != FF_PROFILE_MPEG4_ADVANCED_SIMPLE)
        return "profile";
      return "";
    case AV_CODEC_ID_VP9:
      return s.Profile == FF_PROFILE_VP9_0 ? "" : "profile";
    case AV_CODEC_ID_AV1:
      return s.Profile == FF_PROFILE_AV1_MAIN ? "" : "profile";
    default:
      return "";
  }
}

// A quick clip copies from the key frame before its start, whose lead-in gets times before
// zero: MP4 and MOV keep them and players start at zero; other containers would move the
// lead-in into the output.
bool KeepsTimesBeforeZero(const TOutputOptions& r) {
  const AVOutputFormat* format = lav::av_guess_format(r.FileFormat.empty() ? nullptr : r.FileFormat.c_str(),
                                                      ("x" + r.FileExt).c_str(), nullptr);
  return format && (format->flags & AVFMT_TS_NEGATIVE);
}

bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  width = std::atoi(text.c_str());
  height = std::atoi(text.c_str() + x + 1);
  return width > 0 && height > 0;
}

// Whether converting would touch the pictures' colours (HDR tone mapping, a matrix or
// range change); only the tags a conversion writes may differ.
bool ColoursChange(const TVideoStreamInfo& s, AVPixelFormat format, bool keepHdr) {
  AVCodecParameters p{};
  p.format = s.PixelFormat;
  p.color_primaries = AVColorPrimaries(s.ColorPrimaries < 0 ? AVCOL_PRI_UNSPECIFIED : s.ColorPrimaries);
  p.color_trc = AVColorTransferCharacteristic(s.ColorTransfer < 0 ? AVCOL_TRC_UNSPECIFIED : s.ColorTransfer);
  p.color_space = AVColorSpace(s.ColorSpace < 0 ? AVCOL_SPC_UNSPECIFIED : s.ColorSpace);
  p.color_range = AVColorRange(s.ColorRange < 0 ? AVCOL_RANGE_UNSPECIFIED : s.ColorRange);
  const TColourPlan plan = PlanColour(p, s.Width, s.Height, s.Width, s.Height, format, keepHdr);
  return plan.NeedsFilters();
}

}  // namespace

bool ReadSourceStreams(const std::string& fileName, int audioTrack, TSourceStreams& streams) {
  streams = TSourceStreams();
  TCustomAVProbe probe;
  if (!probe.Open(fileName)) return false;
  AVFormatContext* ctx = probe.FormatContext();
  const int video = lav::av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video >= 0 && !(ctx->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
    streams.HasVideo = true;
    probe.GetVideoStreamInfo(video, streams.Video);
  }
  const int audio = AudioTrackStream(*ctx, audioTrack);
  if (audio >= 0) {
    streams.HasAudio = true;
    probe.GetAudioStreamInfo(audio, streams.Audio);
  }
  if (streams.HasVideo && streams.Video.BitRate <= 0 && ctx->bit_rate > 0) {
    std::int64_t rest = ctx->bit_rate;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
      if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        rest -= ctx->streams[i]->codecpar->bit_rate;
    if (rest > 0 && rest <= INT32_MAX) streams.Video.BitRate = static_cast<int>(rest);
  }
  return true;
}

std::string TStreamFit::CommonMisfit() const {
  // The files of a merge are joined into one stream: they must all come out alike.
  if (entry_.IsMerged || settings_.MergePass || settings_.JoinOutput || record_.Join) return "merge";
  // An exact section starts between key frames, which only a conversion can do.
  if (entry_.ClipOn && settings_.ClipAccurate) return "exact clip";
  return "";
}

std::string TStreamFit::VideoMisfit(const TVideoStreamInfo& s) const {
  const TOutputOptions& r = record_;
  if (r.DisableVideo) return "no video";
  if (std::string common = CommonMisfit(); !common.empty()) return common;
  if (entry_.CropOn) return "crop";
  // A size target is met by the two passes; a copy would miss the size asked for.
  if (r.TargetSize > 0) return "target size";
  if (entry_.EffectOn || r.CustomHook) return "effect";
  if (entry_.ClipOn && !KeepsTimesBeforeZero(r)) return "quick clip";
  if (!r.VideoFilters.empty() || !ExtOption(r.ExtOptions, "vfilters").empty() ||
      !ExtOption(r.ExtOptions, "deinterlace").empty())
    return "filter";
  const AVCodec* encoder = OutputEncoder(r, true);
  if (!encoder || encoder->id != s.CodecId) return "codec";
  if (std::string profile = ProfileMisfit(s, entry_.Width, entry_.Height); !profile.empty()) return profile;
  if (s.Rotation > 0) return "rotation";
  // A stretched picture (an aspect chosen) or a non-square source pixel changes its shape.
  if (!entry_.Aspect.empty() && entry_.Aspect != "Auto") return "aspect";
  if (s.SampleAspect > 0 && std::abs(s.SampleAspect - 1.0) > 0.01) return "pixel shape";
  int width = 0, height = 0;
  if (!ParseSize(r.FrameSize, width, height) || width != s.Width || height != s.Height || r.PadTop > 0 ||
      r.PadBottom > 0 || r.PadLeft > 0 || r.PadRight > 0)
    return "frame size";
  if (!r.FrameRate.empty()) {
    double rate = 0;
    if (!TextToFloat(r.FrameRate, rate) || s.FrameRateNum <= 0 || s.FrameRateDen <= 0 ||
        std::abs(rate - static_cast<double>(s.FrameRateNum) / s.FrameRateDen) > 0.01)
      return "frame rate";
  }
  // The format the encoder would be given, else its first (the engine's choice).
  const std::string named = ExtOption(r.ExtOptions, "pix_fmt");
  AVPixelFormat format = named.empty() ? AV_PIX_FMT_NONE : lav::av_get_pix_fmt(named.c_str());
  if (format == AV_PIX_FMT_NONE) format = encoder->pix_fmts ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  if (s.PixelFormat != format) return "pixel format";
  const int fieldOrder = s.FieldOrder < 0 ? AV_FIELD_UNKNOWN : s.FieldOrder;
  if (PlanInterlacing(AVFieldOrder(fieldOrder), s.StoredHeight, false, false) != TInterlacing::None)
    return "interlaced";
  if (ColoursChange(s, format, entry_.KeepHdr)) return "colours";
  if (!WithinRate(s.BitRate, r.VideoBitrate)) return "bit rate";
  return "";
}

std::string TStreamFit::AudioMisfit(const TAudioStreamInfo& s) const {
  const TOutputOptions& r = record_;
  if (r.DisableAudio) return "no audio";
  if (std::string common = CommonMisfit(); !common.empty()) return common;
  // Every track would be copied, fitting or not.
  if (r.AudioTrack == kAllAudioTracks) return "all tracks";
  if (r.AudioVolume >= 0 && r.AudioVolume != 256) return "volume";
  const AVCodec* encoder = OutputEncoder(r, false);
  if (!encoder || encoder->id != s.CodecId) return "codec";
  if (r.AudioSampleRate > 0 && r.AudioSampleRate != s.SampleRate) return "sample rate";
  if (r.AudioChannels > 0 && r.AudioChannels != s.Channels) return "channels";
  if (!IsLossless(s.CodecId) && !WithinRate(s.BitRate, r.AudioBitrate)) return "bit rate";
  return "";
}

int TStreamFit::Fitting(const TSourceStreams& source) const {
  int copies = 0;
  if ((entry_.CopyStreams & kCopyVideo) && source.HasVideo && VideoMisfit(source.Video).empty())
    copies |= kCopyVideo;
  if ((entry_.CopyStreams & kCopyAudio) && source.HasAudio && AudioMisfit(source.Audio).empty())
    copies |= kCopyAudio;
  return copies;
}

void TStreamFit::ApplyCopies(int copies, TOutputOptions& r) {
  if (copies & kCopyVideo) {
    r.VideoCodec = "copy";
    r.VideoPreset.clear();
  }
  if (copies & kCopyAudio) {
    r.AudioCodec = "copy";
    r.AudioPreset.clear();
  }
  r.FitCopies = copies & (kCopyAudio | kCopyVideo);
}

std::string TStreamFit::CopiedText(int copies) {
  std::string text;
  if (copies & kCopyVideo) text = "Video: copied (already fits)";
  if (copies & kCopyAudio) text += std::string(text.empty() ? "" : "; ") + "Audio: copied (already fits)";
  return text;
}

void CopyFittingStreams(const TTree& entry, const TJobSettings& settings, TOutputOptions& record) {
  if (!(entry.CopyStreams & (kCopyAudio | kCopyVideo))) return;
  TSourceStreams source;
  if (!ReadSourceStreams(entry.FilePath, entry.AudioTrack, source)) return;
  TStreamFit::ApplyCopies(TStreamFit(entry, record, settings).Fitting(source), record);
}

}  // namespace vm
