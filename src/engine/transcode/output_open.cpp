// Opening an output file of a task and creating its streams.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "common/text_format.h"
#include "engine/ffmpeg_logger.h"
#include "engine/file_names.h"
#include "engine/options/codec_compat.h"
#include "engine/picture/stream_picture.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {
namespace {

// The user's name is mapped through CurrentCodec before the lookup, and the function throws when
// no encoder has that name or it is of another media type. The tag is filled only when the
// caller's tag is still zero, so a tag from the options wins over the codec's own.
const AVCodec* FindNamedEncoder(const std::string& name, AVMediaType type, std::uint32_t* tag) {
  const TCodecName current = CurrentCodec(name);
  const AVCodec* codec = lav::avcodec_find_encoder_by_name(current.Name.c_str());
  if (!codec) throw FFmpegException(Format("Unknown %s '%s'", "encoder", name.c_str()));
  if (codec->type != type) throw FFmpegException(Format("Invalid %s type '%s'", "encoder", name.c_str()));
  if (tag && !*tag) *tag = current.Tag;
  return codec;
}

// Attached pictures do not count as a stream of the kind. With firstOnly set, only the first input
// is checked; OpenOutput passes its join flag here.
bool InputsHave(const std::vector<TInputFile>& inputs, AVMediaType kind, bool firstOnly) {
  for (std::size_t f = 0; f < inputs.size(); ++f) {
    for (unsigned i = 0; i < inputs[f].ctx->nb_streams; ++i) {
      const AVStream& stream = *inputs[f].ctx->streams[i];
      // An audio file's cover picture gives the output no video.
      if (stream.codecpar->codec_type == kind && !IsAttachedPicture(stream)) return true;
    }
    if (firstOnly) break;
  }
  return false;
}

// "start,end,q/start,end,q..." for the encoder's rate-control override.
void ParseRcOverride(AVCodecContext* enc, const std::string& text) {
  if (text.empty()) return;
  std::vector<RcOverride> entries;
  std::size_t pos = 0;
  // For "0,10,2/20,30,-50", the first item ends at the slash and pos becomes 7. The second item
  // runs to the end, and pos becomes size + 1, which ends the loop. A trailing "/" yields an empty
  // item, which fails sscanf and throws.
  while (pos <= text.size()) {
    std::size_t end = text.find('/', pos);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(pos, end - pos);
    int start = 0, stop = 0, q = 0;
    if (std::sscanf(item.c_str(), "%d,%d,%d", &start, &stop, &q) != 3)
      throw FFmpegException("error parsing rc_override");
    RcOverride o{};
    o.start_frame = start;
    o.end_frame = stop;
    // A positive q sets a fixed qscale. Zero or a negative q sets a quality factor of -q/100
    // instead, so -50 gives 0.5.
    if (q > 0) {
      o.qscale = q;
      o.quality_factor = 1.0f;
    } else {
      o.qscale = 0;
      o.quality_factor = -q / 100.0f;
    }
    entries.push_back(o);
    pos = end + 1;
  }
  enc->rc_override = static_cast<RcOverride*>(lav::av_mallocz(sizeof(RcOverride) * entries.size()));
  if (!enc->rc_override) throw FFmpegException("error parsing rc_override");
  std::copy(entries.begin(), entries.end(), enc->rc_override);
  enc->rc_override_count = static_cast<int>(entries.size());
}

std::uint16_t* MatrixCopy(const TMatrix& m) {
  // The 64-entry buffer is zeroed by av_mallocz. If allocation fails, null is returned and the
  // caller's matrix stays unset.
  auto* out = static_cast<std::uint16_t*>(lav::av_mallocz(sizeof(std::uint16_t) * 64));
  if (out) std::copy(m.begin(), m.end(), out);
  return out;
}

}  // namespace

const char* MediaKindText(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO:
      return "Video";
    case AVMEDIA_TYPE_AUDIO:
      return "Audio";
    case AVMEDIA_TYPE_DATA:
      return "Data";
    case AVMEDIA_TYPE_SUBTITLE:
      return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT:
      return "Attachment";
    default:
      return "Unknown";
  }
}

// The pass log file and the resampler's input layout are released only if they were set.
TEncoder::~TEncoder() {
  if (logFile) std::fclose(logFile);
  if (swrInLayout.nb_channels) lav::av_channel_layout_uninit(&swrInLayout);
}

TPendingStream& TCustomFFmpeg::NewStream(TOutputFile& of, AVMediaType kind) {
  // The stream is created inside the output context, and the pending record that describes it is
  // appended to of.streams.
  AVStream* st = lav::avformat_new_stream(of.ctx, nullptr);
  if (!st) throw FFmpegException("Could not alloc stream");
  TPendingStream p;
  p.st = st;
  p.kind = kind;
  st->codecpar->codec_type = kind;
  of.streams.push_back(std::move(p));
  return of.streams.back();
}

// A named encoder is looked up by name. Without a name, the format's default codec for this media
// type is guessed and written to the stream. If no encoder exists for it, codec is null and the
// context is still allocated. Codec options are copied after the fields set here.
std::shared_ptr<TEncoder> TCustomFFmpeg::NewEncoder(TOutputFile& of, TPendingStream& p, TMediaKind kind,
                                                    const std::string& codecName, std::uint32_t& tag) {
  const AVMediaType type = p.kind;
  const AVCodec* codec = nullptr;
  if (!codecName.empty()) {
    codec = FindNamedEncoder(codecName, type, &tag);
  } else {
    const AVCodecID id = lav::av_guess_codec(of.ctx->oformat, nullptr, of.ctx->url, nullptr, type);
    codec = lav::avcodec_find_encoder(id);
    p.st->codecpar->codec_id = id;
  }
  auto enc = std::make_shared<TEncoder>();
  enc->codec = codec;
  enc->ctx.reset(lav::avcodec_alloc_context3(codec));
  if (!enc->ctx) throw FFmpegException("Could not alloc stream");
  AVCodecContext* c = enc->ctx.get();
  c->codec_type = type;
  if (codec) c->codec_id = codec->id;
  // The thread count is set for every media type except subtitles.
  if (type != AVMEDIA_TYPE_SUBTITLE) c->thread_count = options_.CodecThreadCount();
  if (tag) c->codec_tag = tag;
  options_.CopyCodecOptions(kind, c, true);
  return enc;
}

void TCustomFFmpeg::AddVideoStream(TOutputFile& of) {
  TOptionState& o = options_.State();
  TPendingStream& p = NewStream(of, AVMEDIA_TYPE_VIDEO);
  p.bsfNames = options_.TakeBitstreamFilters(mkVideo);
  p.maxFrames = o.MaxFrames[mkVideo];
  p.language = o.VideoLanguage;
  std::uint32_t tag = o.VideoCodecTag;
  if (o.VideoStreamCopy) {
    p.copy = true;
    if (tag) p.st->codecpar->codec_tag = tag;
  } else {
    auto enc = NewEncoder(of, p, mkVideo, o.VideoCodecName, tag);
    const AVCodec* codec = enc->codec;
    AVCodecContext* c = enc->ctx.get();
    // After the copied settings: a preset's "flags=+..." is relative to the generic context
    // and would otherwise clear the header flag the container needs.
    if ((o.VideoGlobalHeader & 1) ||
        (o.VideoGlobalHeader == 0 && (of.ctx->oformat->flags & AVFMT_GLOBALHEADER)))
      c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The frame rate defaults to 25/1. Unless ForceFps is set, it is snapped to the nearest rate
    // the codec lists. The time base is its inverse, so 30000/1001 gives a time base of
    // 1001/30000.
    AVRational rate = (o.FrameRate.num > 0 && o.FrameRate.den > 0) ? o.FrameRate : AVRational{25, 1};
    if (codec && codec->supported_framerates && !o.ForceFps)
      rate = codec->supported_framerates[lav::av_find_nearest_q_idx(rate, codec->supported_framerates)];
    c->framerate = rate;
    c->time_base = AVRational{rate.den, rate.num};
    // The coded size includes padding. For example, a 640-wide frame with 8 padded on the left and
    // 8 on the right gives a width of 656.
    c->width = o.FrameWidth + o.FramePadLeft + o.FramePadRight;
    c->height = o.FrameHeight + o.FramePadTop + o.FramePadBottom;
    if (c->width > 0 && c->height > 0 && o.FrameAspectRatio > 0)
      c->sample_aspect_ratio = lav::av_d2q(o.FrameAspectRatio * c->height / c->width, 255);
    p.st->sample_aspect_ratio = c->sample_aspect_ratio;
    // The requested pixel format stays if the codec lists it, or if the codec is MJPEG at
    // unofficial compliance and the format is 4:2:0 or 4:2:2. Otherwise the codec's first listed
    // format is used. Without a list, an unset (negative) format becomes YUV420P.
    AVPixelFormat fmt = AVPixelFormat(o.FramePixFmt);
    if (codec && codec->pix_fmts) {
      bool supported = false;
      for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) supported |= (*f == fmt);
      const bool looseMjpeg = codec->id == AV_CODEC_ID_MJPEG &&
                              c->strict_std_compliance <= FF_COMPLIANCE_UNOFFICIAL &&
                              (fmt == AV_PIX_FMT_YUV420P || fmt == AV_PIX_FMT_YUV422P);
      if (!supported && !looseMjpeg) fmt = codec->pix_fmts[0];
    } else if (fmt < 0) {
      fmt = AV_PIX_FMT_YUV420P;
    }
    c->pix_fmt = fmt;
    if (o.IntraOnly) c->gop_size = 0;
    if (o.VideoQScale > 0 || o.SameQuality) {
      c->flags |= AV_CODEC_FLAG_QSCALE;
      // SameQuality without a qscale uses qscale 1, so global_quality becomes FF_QP2LAMBDA.
      c->global_quality = static_cast<int>(FF_QP2LAMBDA * (o.VideoQScale > 0 ? o.VideoQScale : 1));
    }
    if (o.IntraMatrix) c->intra_matrix = MatrixCopy(*o.IntraMatrix);
    if (o.InterMatrix) c->inter_matrix = MatrixCopy(*o.InterMatrix);
    ParseRcOverride(c, o.VideoRcOverrideString);
    // The initial buffer occupancy defaults to three quarters of the buffer, so 2000000 gives
    // 1500000. A zero buffer leaves it 0.
    if (!c->rc_initial_buffer_occupancy) c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
    // The option holds the precision in bits, while the codec field counts from 8. An option of 9
    // therefore stores 1.
    c->intra_dc_precision = o.IntraDcPrecision - 8;
    if (o.DoPSNR) c->flags |= AV_CODEC_FLAG_PSNR;
    if (o.DoPass == 1) c->flags |= AV_CODEC_FLAG_PASS1;
    if (o.DoPass == 2) c->flags |= AV_CODEC_FLAG_PASS2;
    p.enc = std::move(enc);
  }
  if (!o.VideoLanguage.empty()) lav::av_dict_set(&p.st->metadata, "language", o.VideoLanguage.c_str(), 0);
  // Per-kind options are reset once this stream has taken them, so the next stream of this kind
  // starts from fresh settings.
  options_.ResetAfterNewStream(mkVideo);
}

void TCustomFFmpeg::AddAudioStream(TOutputFile& of) {
  TOptionState& o = options_.State();
  TPendingStream& p = NewStream(of, AVMEDIA_TYPE_AUDIO);
  p.bsfNames = options_.TakeBitstreamFilters(mkAudio);
  p.maxFrames = o.MaxFrames[mkAudio];
  p.language = o.AudioLanguage;
  std::uint32_t tag = o.AudioCodecTag;
  if (o.AudioStreamCopy) {
    p.copy = true;
    if (tag) p.st->codecpar->codec_tag = tag;
  } else {
    auto enc = NewEncoder(of, p, mkAudio, o.AudioCodecName, tag);
    const AVCodec* codec = enc->codec;
    AVCodecContext* c = enc->ctx.get();
    // Audio sets the global header only when the container's flags ask for it. Unlike video, there
    // is no option here to force it on or off.
    if (of.ctx->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Only a quality above this floor switches on fixed-quality mode.
    if (o.AudioQScale > -99999.0f) {
      c->flags |= AV_CODEC_FLAG_QSCALE;
      c->global_quality = static_cast<int>(FF_QP2LAMBDA * o.AudioQScale);
    }
    // At least one channel is always asked for.
    const int channels = std::max(1, o.AudioChannels);
    AVSampleFormat sfmt = AVSampleFormat(o.AudioSampleFmt);
    if (codec && codec->sample_fmts) {
      bool supported = false;
      for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        supported |= (*f == sfmt);
      if (!supported) sfmt = codec->sample_fmts[0];
    } else if (sfmt < 0) {
      sfmt = AV_SAMPLE_FMT_S16;
    }
    c->sample_fmt = sfmt;
    AVChannelLayout layout{};
    // The mask is used only if its bit count equals the channel count. A two-bit mask with 6
    // channels wanted gives the default 6-channel layout instead.
    if (o.ChannelLayout && __builtin_popcountll(o.ChannelLayout) == channels)
      lav::av_channel_layout_from_mask(&layout, o.ChannelLayout);
    else
      lav::av_channel_layout_default(&layout, channels);
    // An encoder that cannot take this layout gets one of its own with as many channels,
    // rather than failing to open.
    if (codec && codec->ch_layouts) {
      bool supported = false;
      const AVChannelLayout* pick = nullptr;
      // The list ends at an entry with zero channels. The pick is the first layout whose channel
      // count is closest to the wanted one; on a tie, the earlier entry is kept.
      for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
        supported |= !lav::av_channel_layout_compare(l, &layout);
        if (!pick || std::abs(l->nb_channels - channels) < std::abs(pick->nb_channels - channels)) pick = l;
      }
      if (!supported && pick) {
        lav::av_channel_layout_uninit(&layout);
        lav::av_channel_layout_copy(&layout, pick);
      }
    }
    lav::av_channel_layout_copy(&c->ch_layout, &layout);
    lav::av_channel_layout_uninit(&layout);
    // With 44100 asked for and a list of 48000 and 32000, the distances are 3900 and 12100, so
    // 48000 is chosen. An exact match always wins, and ties keep the earlier rate.
    int rate = o.AudioSampleRate > 0 ? o.AudioSampleRate : 44100;
    // Likewise the nearest sample rate the encoder supports.
    if (codec && codec->supported_samplerates) {
      int best = 0;
      for (const int* r = codec->supported_samplerates; *r; ++r)
        if (*r == rate || !best || std::abs(*r - rate) < std::abs(best - rate)) best = *r;
      rate = best;
    }
    c->sample_rate = rate;
    c->time_base = AVRational{1, rate};
    p.enc = std::move(enc);
  }
  // A copied stream gets the option's sample rate written to its parameters unchanged.
  if (p.copy) p.st->codecpar->sample_rate = o.AudioSampleRate;
  if (!o.AudioLanguage.empty()) lav::av_dict_set(&p.st->metadata, "language", o.AudioLanguage.c_str(), 0);
  options_.ResetAfterNewStream(mkAudio);
}

void TCustomFFmpeg::AddSubtitleStream(TOutputFile& of) {
  TOptionState& o = options_.State();
  TPendingStream& p = NewStream(of, AVMEDIA_TYPE_SUBTITLE);
  p.bsfNames = options_.TakeBitstreamFilters(mkSubtitle);
  p.maxFrames = o.MaxFrames[mkSubtitle];
  p.language = o.SubtitleLanguage;
  std::uint32_t tag = o.SubtitleCodecTag;
  if (o.SubtitleStreamCopy) {
    p.copy = true;
    if (tag) p.st->codecpar->codec_tag = tag;
  } else {
    auto enc = NewEncoder(of, p, mkSubtitle, o.SubtitleCodecName, tag);
    p.enc = std::move(enc);
  }
  if (!o.SubtitleLanguage.empty())
    lav::av_dict_set(&p.st->metadata, "language", o.SubtitleLanguage.c_str(), 0);
  options_.ResetAfterNewStream(mkSubtitle);
}

// Shared entries are the extra parts of a joined output. The stream goes to the last output that
// is not shared, and false means no such output exists.
bool TCustomFFmpeg::AddStreamToLastOutput(AVMediaType kind) {
  TOutputFile* last = nullptr;
  for (auto& of : outputs_)
    if (!of.shared) last = &of;
  if (!last) return false;
  if (kind == AVMEDIA_TYPE_VIDEO) AddVideoStream(*last);
  if (kind == AVMEDIA_TYPE_AUDIO) AddAudioStream(*last);
  if (kind == AVMEDIA_TYPE_SUBTITLE) AddSubtitleStream(*last);
  return true;
}

// Returns the new output's index, or -1 with lastError_ set. Once an output has been joined, no
// further output can be opened.
int TCustomFFmpeg::OpenOutput(const std::string& fileName, bool join) {
  lastError_.clear();
  if (joined_) {
    lastError_ = "Cannot join more than one output file.";
    return -1;
  }
  TOptionState& o = options_.State();
  TOutputFile of;
  bool added = false;
  try {
    const AVOutputFormat* fmt = nullptr;
    if (!o.ForcedFormatName.empty()) {
      const std::string name = o.ForcedFormatName;
      // A forced format is used up here, so it applies to this output only.
      o.ForcedFormatName.clear();
      fmt = lav::av_guess_format(name.c_str(), nullptr, nullptr);
      if (!fmt)
        throw FFmpegException(
            Format("Requested output format '%s' is not a suitable output format", name.c_str()));
    } else {
      // A file written under a temporary ".part" name is of the kind its name before that says.
      std::string guessName = fileName;
      // The size test keeps a name that is exactly ".part" as it is.
      if (guessName.size() > 5 && guessName.ends_with(".part")) guessName.resize(guessName.size() - 5);
      fmt = lav::av_guess_format(nullptr, guessName.c_str(), nullptr);
      if (!fmt)
        throw FFmpegException(Format("Unable to find a suitable output format for '%s'", fileName.c_str()));
    }
    const std::string libName = LibraryFileName(fileName);
    if (lav::avformat_alloc_output_context2(&of.ctx, fmt, nullptr, libName.c_str()) < 0 || !of.ctx)
      throw FFmpegException("avformat_alloc_context failed");
    of.fileName = fileName;

    // A kind is wanted unless it is disabled, and only if the format has a default codec for it or
    // the user chose a codec or copy. It is then created only if the inputs have such a stream, or
    // if there are no inputs at all.
    const bool wantVideo = !o.VideoDisable && (fmt->video_codec != AV_CODEC_ID_NONE || o.VideoStreamCopy ||
                                               !o.VideoCodecName.empty());
    const bool wantAudio = !o.AudioDisable && (fmt->audio_codec != AV_CODEC_ID_NONE || o.AudioStreamCopy ||
                                               !o.AudioCodecName.empty());
    const bool wantSubtitle = !o.SubtitleDisable && (fmt->subtitle_codec != AV_CODEC_ID_NONE ||
                                                     o.SubtitleStreamCopy || !o.SubtitleCodecName.empty());
    const bool any = !inputs_.empty();
    const bool video = wantVideo && (!any || InputsHave(inputs_, AVMEDIA_TYPE_VIDEO, join));
    const bool audio = wantAudio && (!any || InputsHave(inputs_, AVMEDIA_TYPE_AUDIO, join));
    const bool subtitle = wantSubtitle && (!any || InputsHave(inputs_, AVMEDIA_TYPE_SUBTITLE, join));
    try {
      if (video) AddVideoStream(of);
    } catch (const std::exception& e) {
      throw FFmpegException(Format("new_video_stream fail: %s", e.what()));
    }
    try {
      if (audio) AddAudioTracks(of);
    } catch (const std::exception& e) {
      throw FFmpegException(Format("new_audio_stream fail: %s", e.what()));
    }
    // Without a subtitle codec or stream maps of its own, a plain output takes every
    // subtitle track of its sources it can hold, and an audio output the cover picture.
    const bool keepSourceStreams = any && !join && o.StreamMaps.empty();
    // Subtitles are kept automatically only when the user chose no subtitle codec or copy. In that
    // case AddSubtitleStream is not called, even if a subtitle stream was wanted.
    const bool keepSubtitles =
        keepSourceStreams && !o.SubtitleDisable && o.SubtitleCodecName.empty() && !o.SubtitleStreamCopy;
    try {
      if (keepSubtitles)
        AddKeptSubtitles(of);
      else if (subtitle)
        AddSubtitleStream(of);
    } catch (const std::exception& e) {
      throw FFmpegException(Format("new_subtitle_stream fail: %s", e.what()));
    }
    // The cover picture is added only to outputs that got no video stream.
    if (keepSourceStreams && !video) AddCover(of);
    // Codec names and copy flags belong to this output only, even for kinds it dropped.
    if (!video) options_.ResetAfterNewStream(mkVideo);
    if (!audio) options_.ResetAfterNewStream(mkAudio);
    // AddKeptSubtitles does not reset the subtitle options itself, so they are reset here in that
    // case.
    if (!subtitle || keepSubtitles) options_.ResetAfterNewStream(mkSubtitle);

    // The timestamp is taken as seconds since the epoch and written in UTC, so 86400 gives
    // "1970-01-02T00:00:00.000000Z". A value of 0 writes no creation_time.
    if (o.RecordingTimestamp) {
      const std::time_t t = static_cast<std::time_t>(o.RecordingTimestamp);
      std::tm tmUtc{};
      gmtime_r(&t, &tmUtc);
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &tmUtc);
      lav::av_dict_set(&of.ctx->metadata, "creation_time", text, 0);
    }
    auto metadata = options_.TakeMetadata();
    // Entries are applied in reverse, and a flag of 0 overwrites, so for a repeated key the
    // earliest entry in the list wins.
    for (auto it = metadata.rbegin(); it != metadata.rend(); ++it) {
      // Today's muxers know these under their current names.
      std::string key = it->first;
      if (SameText(key, "author")) key = "artist";
      if (SameText(key, "year")) key = "date";
      lav::av_dict_set(&of.ctx->metadata, key.c_str(), it->second.c_str(), 0);
    }

    // The owner is set to this output's own index, which is the count before the push.
    of.owner = OutputCount();
    outputs_.push_back(std::move(of));
    // From here on, the failure path cleans up the pushed entry rather than the local copy.
    added = true;
    TOutputFile& out = outputs_.back();
    // Formats that need a number in the name, such as image sequences, reject a name without a
    // number pattern.
    if ((fmt->flags & AVFMT_NEEDNUMBER) && !lav::av_filename_number_test(out.ctx->url))
      throw FFmpegException(OpenErrorText(fileName, AVERROR(EDOM)));
    // Formats flagged AVFMT_NOFILE do their own input and output, so no file is opened for them.
    if (!(fmt->flags & AVFMT_NOFILE)) {
      if (lav::avio_open(&out.ctx->pb, libName.c_str(), AVIO_FLAG_WRITE) < 0)
        throw FFmpegException(Format("Could not open '%s'", fileName.c_str()));
    }
    // Seconds are converted to AV_TIME_BASE units, so 0.7 becomes 700000.
    out.ctx->max_delay = static_cast<int>(o.MuxMaxDelay * AV_TIME_BASE);
    out.ctx->flags |= AVFMT_FLAG_NONBLOCK;
    options_.CopyFormatOptions(out.ctx, true);
    // Only the MPEG program-stream muxers know a preload; others ignore it.
    lav::av_opt_set_int(out.ctx, "preload", static_cast<std::int64_t>(o.MuxPreload * AV_TIME_BASE),
                        AV_OPT_SEARCH_CHILDREN);

    const int index = OutputCount() - 1;
    // When several inputs are joined, each input after the first gets a shared entry that points
    // at the same context, with its part number k and this output as owner. The total duration is
    // the sum of the inputs' durations, or -1 if that sum is not positive.
    if (join && inputs_.size() > 1) {
      joined_ = true;
      std::int64_t sum = 0;
      for (const TInputFile& in : inputs_) sum += in.duration;
      totalDuration_ = sum > 0 ? sum : -1;
      for (std::size_t k = 1; k < inputs_.size(); ++k) {
        TOutputFile copy;
        copy.ctx = outputs_[index].ctx;
        copy.shared = true;
        copy.owner = index;
        copy.part = static_cast<int>(k);
        copy.fileName = fileName;
        outputs_.push_back(std::move(copy));
      }
    }
    return index;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    // If the failure came before the push, the local output is cleaned up; otherwise the pushed
    // one is. Its file is closed, its context freed and the entry removed.
    TOutputFile& failed = added ? outputs_.back() : of;
    if (failed.ctx) {
      if (failed.ctx->pb) lav::avio_closep(&failed.ctx->pb);
      lav::avformat_free_context(failed.ctx);
      failed.ctx = nullptr;
    }
    if (added) outputs_.pop_back();
    return -1;
  }
}

}  // namespace vm
