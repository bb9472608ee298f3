// The packet loop of one task: choose an input, read (or take from its reader), decode here
// or hand the packets to the stream's decoding stage, hand frames to the outputs, switch
// parts of a joined output, drain and finish.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "common/text_format.h"
#include "engine/ffmpeg_logger.h"
#include "engine/file_names.h"
#include "engine/picture/stream_picture.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {
namespace {

constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

std::int64_t ToMicroseconds(std::int64_t ts, AVRational tb) {
  return lav::av_rescale_q(ts, tb, kMicroseconds);
}

// Volume in 1/256 steps on any sample format the decoders give.
void ScaleVolume(AVFrame* frame, int volume) {
  const AVSampleFormat fmt = AVSampleFormat(frame->format);
  const bool planar = lav::av_sample_fmt_is_planar(fmt);
  const int channels = frame->ch_layout.nb_channels;
  const int planes = planar ? channels : 1;
  const int count = frame->nb_samples * (planar ? 1 : channels);
  const double gain = volume / 256.0;
  for (int p = 0; p < planes; ++p) {
    std::uint8_t* d = frame->extended_data[p];
    switch (lav::av_get_packed_sample_fmt(fmt)) {
      case AV_SAMPLE_FMT_S16: {
        auto* s = reinterpret_cast<std::int16_t*>(d);
        for (int i = 0; i < count; ++i)
          s[i] = static_cast<std::int16_t>(std::clamp((s[i] * volume + 128) >> 8, -32768, 32767));
        break;
      }
      case AV_SAMPLE_FMT_S32: {
        auto* s = reinterpret_cast<std::int32_t*>(d);
        for (int i = 0; i < count; ++i)
          s[i] = static_cast<std::int32_t>(
              std::clamp<std::int64_t>((std::int64_t{s[i]} * volume + 128) >> 8, INT32_MIN, INT32_MAX));
        break;
      }
      case AV_SAMPLE_FMT_FLT: {
        auto* s = reinterpret_cast<float*>(d);
        for (int i = 0; i < count; ++i) s[i] = static_cast<float>(s[i] * gain);
        break;
      }
      case AV_SAMPLE_FMT_DBL: {
        auto* s = reinterpret_cast<double*>(d);
        for (int i = 0; i < count; ++i) s[i] *= gain;
        break;
      }
      case AV_SAMPLE_FMT_U8: {
        for (int i = 0; i < count; ++i)
          d[i] = static_cast<std::uint8_t>(std::clamp(((d[i] - 128) * volume + 128) / 256 + 128, 0, 255));
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

int TCustomFFmpeg::ChooseInput() {
  const TOptionState& o = options_.State();
  if (joined_) {
    for (auto& ost : ost_) {
      if (outputs_[ost->file].part != joinPart_) continue;
      const std::int64_t done = (ost->kind == AVMEDIA_TYPE_VIDEO && ost->encoding)
                                    ? ost->enc->frameNumber.load()
                                    : ost->frames.load();
      if (done >= ost->maxFrames) return -2;
    }
    return inputs_[joinPart_].eof ? -1 : joinPart_;
  }
  int file = -1;
  double iptsMin = 1e100, optsMin = 1e100;
  for (auto& ost : ost_) {
    const std::int64_t done = (ost->kind == AVMEDIA_TYPE_VIDEO && ost->encoding)
                                  ? ost->enc->frameNumber.load()
                                  : ost->frames.load();
    if (done >= ost->maxFrames) return -2;
    TInputStream* ist = ost->source;
    const TInputFile& in = inputs_[ist->file];
    if (ist->discard || ist->pastRecordingTime || in.eof || in.noPacket) continue;
    const double opts = ost->outTime;
    // Only the loop's own streams' times may be read while the stages decode.
    const double ipts = o.InputSync ? static_cast<double>(ist->pts) / AV_TIME_BASE : 0;
    if (o.InputSync ? ipts < iptsMin : opts < optsMin) {
      iptsMin = ipts;
      optsMin = opts;
      file = ist->file;
    }
  }
  return file;
}

void TCustomFFmpeg::Transcode() {
  const TOptionState& o = options_.State();
  TranscodeSetup();
  runStart_ = ClockMicroseconds();
  lastReport_ = runStart_;
  for (auto& in : inputs_) in.noPacket = false;
  packet_ = NewPacket();
  encPacket_ = NewPacket();
  filtered_ = NewFrame();
  if (!packet_ || !encPacket_ || !filtered_) Fail("Out of memory");
  // However the run ends, the stages end with it, before the codecs and files close.
  struct TStagesEnd {
    TCustomFFmpeg* task;
    ~TStagesEnd() { task->EndStages(); }
  } stagesEnd{this};
  StartStages();
  int noPacketCount = 0;

  while (!stopRequested_) {
    WaitWhilePaused();
    if (stopRequested_) break;
    const int file = ChooseInput();
    if (file == -2) break;
    if (file < 0) {
      if (joined_ || noPacketCount == 0) break;
      for (auto& in : inputs_) in.noPacket = false;
      noPacketCount = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (o.LimitFilesize && !outputs_.empty() && outputs_[0].ctx->pb &&
        lav::avio_seek(outputs_[0].ctx->pb, 0, SEEK_CUR) >= o.LimitFilesize)
      break;
    TInputFile& in = inputs_[file];
    const int err = ReadPacket(file, packet_.get());
    if (err == AVERROR(EAGAIN)) {
      in.noPacket = true;
      ++noPacketCount;
      continue;
    }
    if (err < 0) {
      if (HandleEndOfFile(file)) break;
      continue;
    }
    ++in.packets;
    for (auto& f : inputs_) f.noPacket = false;
    noPacketCount = 0;
    if (o.DoPktDump)
      lav::av_pkt_dump_log2(nullptr, AV_LOG_INFO, packet_.get(), o.DoHexDump,
                            in.ctx->streams[packet_->stream_index]);

    struct TUnref {
      AVPacket* p;
      ~TUnref() { lav::av_packet_unref(p); }
    } unref{packet_.get()};
    AVPacket* pkt = packet_.get();
    if (pkt->stream_index >= in.streamCount) continue;
    TInputStream* ist = nullptr;
    for (auto& s : ist_)
      if (s->file == file && s->index == pkt->stream_index) ist = s.get();
    if (!ist || ist->discard || ist->pastRecordingTime) continue;

    AVStream* st = ist->st;
    const std::int64_t offset = lav::av_rescale_q(in.tsOffset, kMicroseconds, st->time_base);
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += offset;
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += offset;
    const double scale = pkt->stream_index < kMaxStreams ? in.tsScale[pkt->stream_index] : 1.0;
    if (scale != 0 && scale != 1.0) {
      if (pkt->dts != AV_NOPTS_VALUE) pkt->dts = static_cast<std::int64_t>(std::llround(pkt->dts * scale));
      if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = static_cast<std::int64_t>(std::llround(pkt->pts * scale));
    }

    // Only such files' streams are timed here while they decode (the stages leave them alone).
    if ((in.ctx->iformat->flags & AVFMT_TS_DISCONT) && !o.CopyTs && pkt->dts != AV_NOPTS_VALUE &&
        ist->nextPts != AV_NOPTS_VALUE) {
      const std::int64_t dtsUs = ToMicroseconds(pkt->dts, st->time_base);
      const std::int64_t delta = dtsUs - ist->nextPts;
      if (std::llabs(delta) > static_cast<std::int64_t>(o.DtsDeltaThreshold * AV_TIME_BASE) ||
          dtsUs + 1 < ist->pts) {
        in.tsOffset -= delta;
        const std::int64_t shift = lav::av_rescale_q(delta, kMicroseconds, st->time_base);
        pkt->dts -= shift;
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= shift;
        if (o.Verbose >= 3)
          LogFmt(llVerbose, "timestamp discontinuity %lld, new offset= %lld", static_cast<long long>(delta),
                 static_cast<long long>(in.tsOffset));
      }
    }

    // Copied packets and subtitles end the clip by their own times (decoding time where that
    // is all they carry: never later than the presentation); decoded sound and pictures end
    // by their frames' times.
    const std::int64_t packetTime = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    const bool byPacket = !ist->decoding || st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
    if (o.RecordingTime != INT64_MAX && byPacket && packetTime != AV_NOPTS_VALUE &&
        lav::av_compare_ts(packetTime, st->time_base, o.RecordingTime + o.StartTime, kMicroseconds) >= 0) {
      ist->pastRecordingTime = true;
      continue;
    }

    if (ist->decodeStage >= 0 && st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
      HandPacket(*ist, pkt);
    else
      DecodePacket(*ist, pkt);
    if (ClockMicroseconds() - lastReport_ >= reportInterval_) Report(false, file);
  }

  for (auto& ist : ist_) {
    if (ist->decodeStage >= 0)
      HandStreamEnd(*ist);
    else if (ist->decoding && !ist->flushed)
      ProcessPacket(*ist, nullptr);
  }
  for (auto& ist : ist_)
    if (ist->decodeStage < 0) DrainEncoders(*ist);
  FinishStages();
  for (auto& ost : ost_) FlushBitstreamFilters(*ost);
  for (auto& of : outputs_) {
    if (of.shared || !of.headerWritten || of.trailerWritten) continue;
    const int err = lav::av_write_trailer(of.ctx);
    of.trailerWritten = true;
    // The trailer flushes the last buffered bytes and returns the file's write error: a full
    // disk must not end as a finished task.
    if (err < 0 && IsDiskWriteError(err)) Fail(DiskWriteErrorText(of.fileName, err));
    if (err < 0) Fail("av_write_trailer(): " + AVErrorText(err));
  }
  readEnd_ = ReachedEnd(o);
  Report(true, -1);
  finished_ = !stopRequested_;
}

std::int64_t TCustomFFmpeg::ReachedEnd(const TOptionState& o) const {
  // Subtitles and data may run on past the sound and pictures; they do not count.
  std::int64_t end = -1;
  for (const auto& ost : ost_) {
    if (ost->kind != AVMEDIA_TYPE_VIDEO && ost->kind != AVMEDIA_TYPE_AUDIO) continue;
    const TInputStream& ist = *ost->source;
    const std::int64_t t = ist.nextPts != AV_NOPTS_VALUE ? ist.nextPts : ist.pts;
    if (t != AV_NOPTS_VALUE && !ist.isStart) end = std::max(end, t - o.StartTime);
  }
  if (end >= 0 && o.RecordingTime != INT64_MAX) end = std::min(end, o.RecordingTime);
  return end;
}

bool TCustomFFmpeg::HandleEndOfFile(int file) {
  const TOptionState& o = options_.State();
  TInputFile& in = inputs_[file];
  in.eof = true;
  // A source that gave nothing at all, or that went away or shrank while it was read, has
  // failed; a file that was short from the start converts what it has.
  if (!stopRequested_) {
    std::error_code ec;
    const auto now = in.openSize >= 0 ? std::filesystem::file_size(in.fileName, ec) : 0;
    if (in.packets == 0 || (in.openSize >= 0 && (ec || static_cast<std::int64_t>(now) < in.openSize)))
      Fail(OpenErrorText(in.fileName, AVERROR(EIO)));
  }
  if (o.OptShortest && !joined_) return true;
  if (!joined_) return false;
  for (auto& ist : ist_) {
    if (ist->file != file || !ist->decoding || ist->flushed) continue;
    ProcessPacket(*ist, nullptr);
    lav::avcodec_flush_buffers(ist->dec.get());
    ist->flushed = true;
  }
  // The next part continues where this one ended; the shared encoders keep running.
  double end = 0;
  for (auto& ost : ost_) {
    if (outputs_[ost->file].part != joinPart_) continue;
    if (ost->encoding && ost->kind == AVMEDIA_TYPE_VIDEO) FinishPictures(*ost);
    double t = ost->outTime;
    if (ost->encoding && ost->enc->ctx) {
      std::int64_t pos = ost->enc->syncOpts;
      if (ost->kind == AVMEDIA_TYPE_AUDIO && ost->enc->fifo)
        pos += lav::av_audio_fifo_size(ost->enc->fifo.get());
      t = pos * av_q2d(ost->enc->ctx->time_base);
    }
    end = std::max(end, t);
    ost->active = false;
    if (ost->copy) FlushBitstreamFilters(*ost);
  }
  if (joinPart_ + 1 >= InputCount()) return true;
  ++joinPart_;
  inputs_[joinPart_].tsOffset += std::llround(end * AV_TIME_BASE);
  return false;
}

void TCustomFFmpeg::DecodePacket(TInputStream& ist, AVPacket* pkt) {
  const TOptionState& o = options_.State();
  try {
    ProcessPacket(ist, pkt);
  } catch (const TDecodeError&) {
    // Damaged input is skipped; output faults end the run.
    const std::string msg = Format("Error while decoding stream #%d.%d (%s)", ist.file, ist.index,
                                   MediaKindText(ist.st->codecpar->codec_type));
    if (o.ExitOnError) Fail(msg);
    if (o.Verbose >= 0) LogFmt(llVerbose, "%s", msg.c_str());
  }
}

void TCustomFFmpeg::ProcessPacket(TInputStream& ist, AVPacket* pkt) {
  const AVMediaType kind = ist.st->codecpar->codec_type;
  if (pkt) {
    if (ist.nextPts == AV_NOPTS_VALUE) ist.nextPts = ist.pts;
    if (pkt->dts != AV_NOPTS_VALUE) ist.nextPts = ist.pts = ToMicroseconds(pkt->dts, ist.st->time_base);
    ist.isStart = false;
  }
  if (!ist.decoding) {
    if (!pkt) return;
    ist.pts = ist.nextPts;
    if (kind == AVMEDIA_TYPE_AUDIO && ist.st->codecpar->sample_rate > 0 && ist.st->codecpar->frame_size > 0)
      ist.nextPts +=
          std::int64_t{AV_TIME_BASE} * ist.st->codecpar->frame_size / ist.st->codecpar->sample_rate;
    else if (pkt->duration > 0)
      ist.nextPts += ToMicroseconds(pkt->duration, ist.st->time_base);
    for (auto& ost : ost_)
      if (ost->copy && ost->source == &ist && ost->active) CopyPacket(*ost, ist, pkt);
    return;
  }
  if (stopRequested_ && pkt) return;

  if (kind == AVMEDIA_TYPE_SUBTITLE) {
    if (!pkt) return;
    AVSubtitle sub{};
    int got = 0;
    if (lav::avcodec_decode_subtitle2(ist.dec.get(), &sub, &got, pkt) < 0) throw TDecodeError{};
    if (!got) return;
    struct TSubFree {
      AVSubtitle* s;
      ~TSubFree() { lav::avsubtitle_free(s); }
    } subFree{&sub};
    // Subtitle out keeps the part of each subtitle that lies inside the clip.
    for (auto& ost : ost_)
      if (ost->encoding && ost->source == &ist && ost->active) SubtitleOut(*ost, ist, sub);
    return;
  }

  if (pkt) {
    if (ist.firstPacketTime == AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE) ist.firstPacketTime = ist.pts;
    ++ist.packetsSent;
  }
  int err = lav::avcodec_send_packet(ist.dec.get(), pkt);
  if (err < 0 && err != AVERROR_EOF && err != AVERROR(EAGAIN)) throw TDecodeError{};
  AVFrame* frame = ist.frame.get();
  for (;;) {
    if (stopRequested_ && pkt) break;
    err = lav::avcodec_receive_frame(ist.dec.get(), frame);
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) break;
    if (err < 0) throw TDecodeError{};
    struct TUnrefFrame {
      AVFrame* f;
      ~TUnrefFrame() { lav::av_frame_unref(f); }
    } unref{frame};
    std::int64_t t = frame->best_effort_timestamp;
    ist.pts = (t != AV_NOPTS_VALUE) ? ToMicroseconds(t, ist.st->time_base) : ist.nextPts;
    // A decoder may give sound a packet or more after the one it came in, with the time of
    // the later packet or none (WMA Lossless): the first sound begins with the first packet,
    // and sound without times follows the sound before it.
    if (kind == AVMEDIA_TYPE_AUDIO && ist.nextSoundTime == AV_NOPTS_VALUE && ist.packetsSent > 1 &&
        ist.firstPacketTime != AV_NOPTS_VALUE && frame->sample_rate > 0 &&
        ist.pts - ist.firstPacketTime >
            2 * std::int64_t{frame->nb_samples} * AV_TIME_BASE / frame->sample_rate)
      ist.pts = ist.firstPacketTime;
    if (t == AV_NOPTS_VALUE && kind == AVMEDIA_TYPE_AUDIO && ist.nextSoundTime != AV_NOPTS_VALUE)
      ist.pts = ist.nextSoundTime;
    if (ist.pts == AV_NOPTS_VALUE) ist.pts = 0;
    if (kind == AVMEDIA_TYPE_AUDIO) {
      if (frame->sample_rate > 0)
        ist.nextPts = ist.pts + std::int64_t{frame->nb_samples} * AV_TIME_BASE / frame->sample_rate;
      ist.nextSoundTime = ist.nextPts;
    } else {
      std::int64_t d = frame->pkt_duration > 0 ? ToMicroseconds(frame->pkt_duration, ist.st->time_base) : 0;
      if (d <= 0 && ist.st->avg_frame_rate.num)
        d = static_cast<std::int64_t>(AV_TIME_BASE / av_q2d(ist.st->avg_frame_rate));
      ist.nextPts = ist.pts + d * (1 + frame->repeat_pict);
    }
    if (ist.pictureStage >= 0) {
      HandPicture(ist, frame);
      continue;
    }
    ist.framePts = ist.pts;
    ist.frameNextPts = ist.nextPts;
    HandleDecodedFrame(ist, frame);
    ist.pts = ist.framePts;
  }
}

void TCustomFFmpeg::HandleDecodedFrame(TInputStream& ist, AVFrame* frame) {
  const TOptionState& o = options_.State();
  const AVMediaType kind = ist.st->codecpar->codec_type;
  // The clip ends at the first frame that begins at its end, whatever the packets carried.
  if (o.RecordingTime != INT64_MAX && ist.framePts >= o.StartTime + o.RecordingTime) {
    ist.pastRecordingTime = true;
    return;
  }
  if (kind == AVMEDIA_TYPE_VIDEO) frame = PreProcess(ist, frame);
  if (kind == AVMEDIA_TYPE_AUDIO && o.AudioVolume != 256) ScaleVolume(frame, o.AudioVolume);
  if (o.RateEmu) {
    const std::int64_t elapsed = ClockMicroseconds() - ist.rateEmuStart;
    if (ist.framePts > elapsed + 1000)
      std::this_thread::sleep_for(std::chrono::milliseconds((ist.framePts - elapsed) / 1000));
  }
  const std::int64_t from = CutBefore(ist);
  if (ist.framePts < from) {
    // Sound that began before the start keeps the part after it, so both streams start at
    // the same moment whatever picture the decoding had to begin at.
    if (kind != AVMEDIA_TYPE_AUDIO || frame->sample_rate <= 0) return;
    const std::int64_t early = (from - ist.framePts) * frame->sample_rate / AV_TIME_BASE;
    if (early >= frame->nb_samples) return;
    DropLeadingSamples(frame, static_cast<int>(early));
    ist.framePts = from;
  }
  // Likewise sound that runs past the end of the clip ends with the pictures.
  if (kind == AVMEDIA_TYPE_AUDIO && o.RecordingTime != INT64_MAX && frame->sample_rate > 0) {
    const std::int64_t left =
        (o.StartTime + o.RecordingTime - ist.framePts) * frame->sample_rate / AV_TIME_BASE;
    if (left <= 0) return;
    frame->nb_samples = static_cast<int>(std::min<std::int64_t>(frame->nb_samples, left));
  }
  for (auto& ost : ost_) {
    if (!ost->encoding || ost->source != &ist || !ost->active) continue;
    if (kind == AVMEDIA_TYPE_AUDIO) AudioOut(*ost, ist, frame);
    if (kind != AVMEDIA_TYPE_VIDEO) continue;
    TEncoder& e = *ost->enc;
    if (!e.graph) {
      VideoOut(*ost, ist, frame);
      continue;
    }
    // The graph runs on the stream's clock as this loop sees it (decoder guesses included).
    frame->pts = lav::av_rescale_q(ist.framePts, kMicroseconds, ist.st->time_base);
    if (lav::av_buffersrc_add_frame_flags(e.graphIn, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
      Fail("Error while filtering");
    FilteredOut(*ost, ist);
  }
}

std::int64_t TCustomFFmpeg::CutBefore(const TInputStream& ist) const {
  // An input sought to a clip start decodes from the key frame before it: the output starts
  // at the clip start (0 on the loop's clock), not at that key frame.
  const std::int64_t start = options_.State().StartTime;
  return (start != 0 || inputs_[ist.file].sought) ? start : INT64_MIN;
}

void TCustomFFmpeg::FilteredOut(TOutputStream& ost, TInputStream& ist) {
  TEncoder& e = *ost.enc;
  for (;;) {
    const int err = lav::av_buffersink_get_frame(e.graphOut, filtered_.get());
    if (err < 0) break;
    struct TUnrefFrame {
      AVFrame* f;
      ~TUnrefFrame() { lav::av_frame_unref(f); }
    } unref{filtered_.get()};
    // The encoder reads the pixel shape when it writes a header: a change goes in line with
    // the pictures it is encoding.
    const AVRational aspect = filtered_->sample_aspect_ratio;
    if (aspect.num && av_cmp_q(aspect, e.aspectSent) != 0) {
      e.aspectSent = aspect;
      EncodeWork(ost, [&ost, aspect](TPacketSink&) { ost.enc->ctx->sample_aspect_ratio = aspect; });
    }
    // Filters may retime pictures (frame rate, speed, padding): the encoder follows the
    // time each picture leaves the graph with.
    if (filtered_->pts != AV_NOPTS_VALUE)
      ist.framePts =
          lav::av_rescale_q(filtered_->pts, lav::av_buffersink_get_time_base(e.graphOut), kMicroseconds);
    VideoOut(ost, ist, filtered_.get());
  }
}

void TCustomFFmpeg::CopyPacket(TOutputStream& ost, TInputStream& ist, const AVPacket* pkt) {
  const TOptionState& o = options_.State();
  // Every subtitle stands on its own, whatever flags its container gives it.
  const bool key = (pkt->flags & AV_PKT_FLAG_KEY) || ost.kind == AVMEDIA_TYPE_SUBTITLE;
  if (!ost.seenKeyFrame && !key && !o.CopyInitialNonKeyframes) return;
  // A cover picture belongs to the whole file, whatever section of it is converted.
  const bool cover = IsAttachedPicture(*ist.st);
  if (o.StartTime != 0 && ist.pts < o.StartTime && !cover) return;
  // Packets a part holds only to prime its decoder (before its first sound) would overlap
  // the end of the part before.
  if (joined_ && outputs_[ost.file].part > 0 && (pkt->flags & AV_PKT_FLAG_DISCARD)) return;
  ost.seenKeyFrame = true;
  AVPacket* out = encPacket_.get();
  if (lav::av_packet_ref(out, pkt) < 0) Fail("Out of memory");
  const std::int64_t shift = lav::av_rescale_q(o.StartTime, kMicroseconds, ost.copyTimeBase);
  if (out->pts != AV_NOPTS_VALUE) out->pts -= shift;
  if (out->dts != AV_NOPTS_VALUE) out->dts -= shift;
  if (out->dts == AV_NOPTS_VALUE && out->pts == AV_NOPTS_VALUE)
    out->dts = lav::av_rescale_q(ist.pts - o.StartTime, kMicroseconds, ost.copyTimeBase);
  if (cover) out->pts = out->dts = 0;
  // Containers that give no packet durations still need the end of the last picture or
  // sound, where a joined output's next part begins.
  if (out->duration <= 0) {
    std::int64_t d = ist.nextPts - ist.pts;
    if (d <= 0 && ost.kind == AVMEDIA_TYPE_VIDEO && ist.st->avg_frame_rate.num > 0)
      d = std::llround(AV_TIME_BASE / av_q2d(ist.st->avg_frame_rate));
    if (d > 0) out->duration = lav::av_rescale_q(d, kMicroseconds, ost.copyTimeBase);
  }
  lav::av_packet_rescale_ts(out, ost.copyTimeBase, ost.st->time_base);
  out->stream_index = ost.st->index;
  if (ost.kind == AVMEDIA_TYPE_VIDEO)
    videoSize_ += out->size;
  else if (ost.kind == AVMEDIA_TYPE_AUDIO)
    audioSize_ += out->size;
  HandOut(ost, out);
}

void TCustomFFmpeg::DrainEncoders(TInputStream& ist) {
  for (auto& ost : ost_) {
    if (!ost->encoding || ost->source != &ist || !ost->enc->ctx || !ost->enc->opened) continue;
    TEncoder& e = *ost->enc;
    if (e.drained) continue;
    if (ost->kind == AVMEDIA_TYPE_AUDIO) {
      FlushAudio(*ost);
    } else if (ost->kind == AVMEDIA_TYPE_VIDEO) {
      e.drained = true;
      // Filters that hold pictures back (frame-rate changes, look-ahead deinterlacers,
      // padding at the end) give them up only when told the input has ended.
      if (e.graph && !stopRequested_ && lav::av_buffersrc_add_frame_flags(e.graphIn, nullptr, 0) >= 0)
        FilteredOut(*ost, ist);
      FinishPictures(*ost);
      TOutputStream& stream = *ost;
      EncodeWork(stream, [this, &stream](TPacketSink& out) {
        if (lav::avcodec_send_frame(stream.enc->ctx.get(), nullptr) < 0) Fail("Video encoding failed");
        ReceivePackets(stream, "Video encoding failed", out);
      });
    }
  }
}

}  // namespace vm
