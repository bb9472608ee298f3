// Opening an input file of a task.
#include <utility>

#include "common/text_format.h"
#include "engine/ffmpeg_loader.h"
#include "engine/ffmpeg_logger.h"
#include "engine/file_names.h"
#include "engine/picture/stream_picture.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {
namespace {

struct TDictFree {
  void operator()(AVDictionary* d) const { lav::av_dict_free(&d); }
};

// An empty name means no forced decoder, and the stream's own codec is found later. A name that is
// unknown, or that names a decoder of another media type, throws.
const AVCodec* FindNamedDecoder(const std::string& name, AVMediaType type) {
  if (name.empty()) return nullptr;
  const AVCodec* codec = lav::avcodec_find_decoder_by_name(name.c_str());
  if (!codec) throw FFmpegException(Format("Unknown %s '%s'", "decoder", name.c_str()));
  if (codec->type != type) throw FFmpegException(Format("Invalid %s type '%s'", "decoder", name.c_str()));
  return codec;
}

// The stream's duration in AV_TIME_BASE units; for example, 90000 ticks at 1/90000 gives 1000000.
// A missing or non-positive duration gives 0, which the later maximum over streams ignores.
std::int64_t StreamDurationMicroseconds(const AVStream* st) {
  if (st->duration == AV_NOPTS_VALUE || st->duration <= 0) return 0;
  return lav::av_rescale_q(st->duration, st->time_base, AVRational{1, AV_TIME_BASE});
}

}  // namespace

// Opens a file with the pending option state and appends it as a new input, with its decoders and
// timing. It returns false with lastError_ set on any failure, and consumes the one-shot options
// (forced format, start time, program id, video channel) as it goes.
bool TCustomFFmpeg::OpenInput(const std::string& fileName) {
  lastError_.clear();
  TOptionState& o = options_.State();
  try {
    const AVInputFormat* forced = nullptr;
    if (!o.ForcedFormatName.empty()) {
      const std::string name = o.ForcedFormatName;
      // Cleared before the lookup, so even an unknown name affects only this one attempt.
      o.ForcedFormatName.clear();
      forced = lav::av_find_input_format(name.c_str());
      if (!forced) throw FFmpegException(Format("Unknown input format: \"%s\"", name.c_str()));
    }
    AVFormatContext* raw = lav::avformat_alloc_context();
    if (!raw) throw FFmpegException("avformat_alloc_context failed");
    TInputContextPtr ic(raw);

    // Parameters for the formats that need them (raw pictures and samples, devices).
    AVDictionary* params = nullptr;
    // Frees whatever the open leaves in the dictionary on every exit, thrown exceptions included.
    std::unique_ptr<AVDictionary*, void (*)(AVDictionary**)> paramsOwner(
        &params, [](AVDictionary** d) { lav::av_dict_free(d); });
    lav::av_dict_set_int(&params, "sample_rate", o.AudioSampleRate, 0);
    lav::av_dict_set_int(&params, "channels", o.AudioChannels, 0);
    if (o.FrameRate.num > 0 && o.FrameRate.den > 0)
      lav::av_dict_set(&params, "framerate", Format("%d/%d", o.FrameRate.num, o.FrameRate.den).c_str(), 0);
    // The size asked of raw inputs includes the padding: 640x480 with 8 pixels padded left and 8
    // right asks for 656x480.
    const int w = o.FrameWidth + o.FramePadLeft + o.FramePadRight;
    const int h = o.FrameHeight + o.FramePadTop + o.FramePadBottom;
    if (o.FrameWidth > 0 && o.FrameHeight > 0)
      lav::av_dict_set(&params, "video_size", Format("%dx%d", w, h).c_str(), 0);
    if (o.FramePixFmt >= 0)
      lav::av_dict_set(&params, "pixel_format", lav::av_get_pix_fmt_name(AVPixelFormat(o.FramePixFmt)), 0);
    if (o.VideoChannel) lav::av_dict_set_int(&params, "channel", o.VideoChannel, 0);
    if (!o.VideoStandard.empty()) lav::av_dict_set(&params, "standard", o.VideoStandard.c_str(), 0);
    options_.CopyFormatOptions(ic.get(), false);
    // Lets the open and blocking reads give up once a stop is requested or reading is closed. A
    // lambda without captures converts to the plain function pointer the library takes.
    ic->interrupt_callback.callback = [](void* self) -> int {
      const auto* task = static_cast<TCustomFFmpeg*>(self);
      return task->stopRequested_.load() || task->readingClosed_.load() ? 1 : 0;
    };
    ic->interrupt_callback.opaque = this;

    const AVCodec* videoDecoder = FindNamedDecoder(o.VideoCodecName, AVMEDIA_TYPE_VIDEO);
    const AVCodec* audioDecoder = FindNamedDecoder(o.AudioCodecName, AVMEDIA_TYPE_AUDIO);
    const AVCodec* subtitleDecoder = FindNamedDecoder(o.SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE);
    // The compatibility switch overrides any video decoder named above.
    if (o.PgmyuvCompat) videoDecoder = lav::avcodec_find_decoder(AV_CODEC_ID_PGMYUV);
    ic->flags |= AVFMT_FLAG_NONBLOCK;

    // The library takes the pointer and frees the context on failure, so ownership is released
    // before the call and taken back only on success.
    raw = ic.release();
    const int err = lav::avformat_open_input(&raw, LibraryFileName(fileName).c_str(), forced, &params);
    if (err < 0) {
      // The library frees the context on failure.
      lastError_ = OpenErrorText(fileName, err);
      options_.ReleaseCodecNames();
      return false;
    }
    ic.reset(raw);

    if (o.OptProgramID) {
      bool found = false;
      // Every stream is discarded first; then the streams of each program with the wanted id are
      // turned back on.
      for (unsigned i = 0; i < ic->nb_streams; ++i) ic->streams[i]->discard = AVDISCARD_ALL;
      for (unsigned p = 0; p < ic->nb_programs; ++p) {
        if (ic->programs[p]->id != o.OptProgramID) continue;
        found = true;
        for (unsigned j = 0; j < ic->programs[p]->nb_stream_indexes; ++j)
          ic->streams[ic->programs[p]->stream_index[j]]->discard = AVDISCARD_DEFAULT;
      }
      if (!found) {
        lastError_ = "Specified program id not found";
        options_.ReleaseCodecNames();
        return false;
      }
      // Cleared only once it was found, so a missing id stays pending.
      o.OptProgramID = 0;
    }

    int found;
    {
      // Stream probing opens decoders, so it runs under the shared codec lock.
      std::lock_guard lock(CodecLock());
      found = lav::avformat_find_stream_info(ic.get(), nullptr);
    }
    // A probing failure ends the open only when Verbose is 0 or more; below that, the input is
    // kept with whatever was found.
    if (found < 0 && o.Verbose >= 0) {
      lastError_ = Format("%s: could not find codec parameters", fileName.c_str());
      LogFmt(llVerbose, "%s", lastError_.c_str());
      options_.ReleaseCodecNames();
      return false;
    }

    std::int64_t timestamp = o.StartTime;
    // The start time counts from the file's own start: a file beginning at 1.4 s with StartTime 2
    // s seeks to 3.4 s.
    if (ic->start_time != AV_NOPTS_VALUE) timestamp += ic->start_time;
    if (o.StartTime != 0) {
      // A backward seek lands at or before the target; a failed seek is only logged, and reading
      // starts from the beginning.
      if (lav::av_seek_frame(ic.get(), -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0 && o.Verbose > 0)
        LogFmt(llVerbose, "%s: could not seek to position %0.3f", fileName.c_str(),
               static_cast<double>(timestamp) / AV_TIME_BASE);
    }
    TInputFile in;
    in.sought = o.StartTime != 0;
    o.StartTime = 0;
    in.decoders.assign(ic->nb_streams, nullptr);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      AVStream* st = ic->streams[i];
      AVCodecParameters* par = st->codecpar;
      switch (par->codec_type) {
        case AVMEDIA_TYPE_VIDEO: {
          // The option state is overwritten for each video stream, so the file's last video stream
          // decides it.
          o.FrameWidth = par->width;
          o.FrameHeight = par->height;
          // The stream's aspect is preferred to the codec's: 720x576 with 16/15 gives
          // 16/15*720/576 = 1.333. Without an aspect it is width/height, and without a height it
          // is 4/3.
          AVRational sar = st->sample_aspect_ratio.num ? st->sample_aspect_ratio : par->sample_aspect_ratio;
          if (par->height > 0 && sar.num > 0)
            o.FrameAspectRatio = av_q2d(sar) * par->width / par->height;
          else if (par->height > 0)
            o.FrameAspectRatio = static_cast<double>(par->width) / par->height;
          else
            o.FrameAspectRatio = 4.0 / 3.0;
          // Crop and size options speak of the picture as it is shown, turned upright.
          if (DisplayRotation(*st) % 180 == 90) {
            // A rotation of 90 or 270 degrees swaps the sides and inverts the aspect, so 1.333
            // becomes 0.75.
            std::swap(o.FrameWidth, o.FrameHeight);
            if (o.FrameAspectRatio > 0) o.FrameAspectRatio = 1 / o.FrameAspectRatio;
          }
          // An unknown (negative) pixel format is stored as 0.
          o.FramePixFmt = par->format < 0 ? 0 : par->format;
          o.FrameRate = lav::av_guess_frame_rate(ic.get(), st, nullptr);
          o.FrameRateGiven = false;
          in.decoders[i] = videoDecoder;
          // A cover picture is no video: an output may still keep it.
          if (o.VideoDisable && !IsAttachedPicture(*st))
            st->discard = AVDISCARD_ALL;
          else if (o.VideoDiscard)
            st->discard = AVDiscard(o.VideoDiscard);
          break;
        }
        case AVMEDIA_TYPE_AUDIO:
          // A channel mask exists only for native-order layouts; other layouts store 0.
          o.ChannelLayout = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
          o.AudioChannels = par->ch_layout.nb_channels;
          o.AudioSampleRate = par->sample_rate;
          o.AudioSampleFmt = par->format;
          in.decoders[i] = audioDecoder;
          if (o.AudioDisable) st->discard = AVDISCARD_ALL;
          break;
        case AVMEDIA_TYPE_SUBTITLE:
          in.decoders[i] = subtitleDecoder;
          if (o.SubtitleDisable) st->discard = AVDISCARD_ALL;
          break;
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_ATTACHMENT:
        case AVMEDIA_TYPE_UNKNOWN:
          break;
        default:
          // Any other media type abandons the whole open through the catch below.
          throw FFmpegException("invalid codec_type");
      }
      // The input's duration is its longest stream.
      in.duration = std::max(in.duration, StreamDurationMicroseconds(st));
    }
    // Containers that keep only an overall duration still give progress a total.
    if (in.duration == 0 && ic->duration != AV_NOPTS_VALUE && ic->duration > 0) in.duration = ic->duration;
    // The task's total, used for progress, is its longest input.
    if (in.duration > totalDuration_) totalDuration_ = in.duration;

    // Decoder settings given for this input stay with it.
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      AVStream* st = ic->streams[i];
      // A stream without a forced decoder uses the one registered for its codec id.
      const AVCodec* dec =
          in.decoders[i] ? in.decoders[i] : lav::avcodec_find_decoder(st->codecpar->codec_id);
      TCodecContextPtr ctx(lav::avcodec_alloc_context3(dec));
      if (!ctx) throw FFmpegException(OpenErrorText(fileName, AVERROR(ENOMEM)));
      lav::avcodec_parameters_to_context(ctx.get(), st->codecpar);
      ctx->pkt_timebase = st->time_base;
      ctx->thread_count = options_.CodecThreadCount();
      const TMediaKind kind = MediaKindOf(st->codecpar->codec_type);
      // Only video, audio and subtitle contexts take the user's codec options.
      if (kind == mkVideo || kind == mkAudio || kind == mkSubtitle)
        options_.CopyCodecOptions(kind, ctx.get(), false);
      in.decoders[i] = dec;
      in.decoderContexts.push_back(std::move(ctx));
    }
    // Unless timestamps are copied, the seek target is subtracted, so the packets at the start
    // point land at the input offset.
    in.tsOffset = o.CopyTs ? o.InputTsOffset : o.InputTsOffset - timestamp;
    in.tsScale = options_.TakeInputTsScale();
    in.streamCount = static_cast<int>(ic->nb_streams);
    // InputCount() is taken before the push, so it is this input's own index.
    if (o.Verbose >= 0) lav::av_dump_format(ic.get(), InputCount(), LibraryFileName(fileName).c_str(), 0);
    in.fileName = fileName;
    if (ic->pb) in.openSize = lav::avio_size(ic->pb);
    in.ctx = std::move(ic);
    inputs_.push_back(std::move(in));
    options_.ReleaseCodecNames();
    // The video channel applies to this input only.
    o.VideoChannel = 0;
    return true;
  } catch (const std::exception& e) {
    // Unknown decoders, a failed context allocation and bad stream types all land here with their
    // message.
    lastError_ = e.what();
    options_.ReleaseCodecNames();
    return false;
  }
}

// Gives one rate per video stream over all inputs, in input and stream order, discarded streams
// included. Each is the average rate, or the base rate when the average has numerator 0.
std::vector<AVRational> TCustomFFmpeg::InputVideoFrameRates() const {
  std::vector<AVRational> rates;
  for (const TInputFile& in : inputs_)
    for (unsigned i = 0; i < in.ctx->nb_streams; ++i) {
      const AVStream* st = in.ctx->streams[i];
      if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      rates.push_back(st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate);
    }
  return rates;
}

}  // namespace vm
