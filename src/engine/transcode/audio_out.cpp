// Audio of one output stream: resampling and sample-format conversion, drift handling,
// the fifo that feeds encoders with fixed frame sizes, and the final flush.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/text_format.h"
#include "engine/ffmpeg_logger.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {
namespace {

// Sound frames are gathered up to this count before one hand-over to the encoding stage when the
// pipeline is threaded.
constexpr std::size_t kSoundFramesPerWork = 8;

bool SameLayout(const AVChannelLayout& a, const AVChannelLayout& b) {
  // Compares order, channel count and mapping; equal layouts need no remixing.
  return lav::av_channel_layout_compare(&a, &b) == 0;
}

// Appends count samples of silence in the encoder's format.
void WriteSilence(AVAudioFifo* fifo, const AVCodecContext* c, int count) {
  // The count comes from a drift measured in output samples; zero or a negative count adds
  // nothing.
  if (count <= 0) return;
  TFramePtr silence = NewFrame();
  if (!silence) throw FFmpegException("Out of memory in do_audio_out");
  silence->format = c->sample_fmt;
  silence->nb_samples = count;
  lav::av_channel_layout_copy(&silence->ch_layout, &c->ch_layout);
  if (lav::av_frame_get_buffer(silence.get(), 0) < 0) throw FFmpegException("Out of memory in do_audio_out");
  // Silence goes in the encoder's format and layout, because the fifo holds converted samples.
  lav::av_samples_set_silence(silence->extended_data, 0, count, c->ch_layout.nb_channels, c->sample_fmt);
  if (lav::av_audio_fifo_write(fifo, reinterpret_cast<void**>(silence->extended_data), count) < count)
    throw FFmpegException("av_fifo_realloc2() failed");
}

// One source channel reaches the output at full level: the centre when the output has one,
// else left and right. The library's own matrix puts it 3 dB lower into left and right.
bool SetMonoMatrix(SwrContext* swr, const AVChannelLayout& in, const AVChannelLayout& out) {
  // Only mono into a native-order layout of two or more channels gets its own matrix. Every other
  // case keeps the library's matrix and counts as success.
  if (in.nb_channels != 1 || out.nb_channels < 2 || out.order != AV_CHANNEL_ORDER_NATIVE) return true;
  const std::uint64_t mask = out.u.mask;
  const bool centre = mask & AV_CH_FRONT_CENTER;
  std::vector<double> matrix;
  // There is one coefficient per output channel, in bit order, which is the order native layouts
  // use. The stride is 1 because there is one input channel. Example: stereo gives {1, 1}, while
  // 5.1 gives 1 only for its centre.
  for (int bit = 0; bit < 64; ++bit) {
    const std::uint64_t channel = std::uint64_t(1) << bit;
    if (!(mask & channel)) continue;
    const bool front = centre ? channel == AV_CH_FRONT_CENTER
                              : (channel == AV_CH_FRONT_LEFT || channel == AV_CH_FRONT_RIGHT);
    matrix.push_back(front ? 1.0 : 0.0);
  }
  return lav::swr_set_matrix(swr, matrix.data(), 1) >= 0;
}

}  // namespace

// Moves the data pointers forward instead of copying, so the frame's buffers stay as they are;
// count must not exceed nb_samples. Example: interleaved 16-bit stereo steps 4 bytes on its one
// plane, while planar steps 2 bytes on each of its two planes.
void DropLeadingSamples(AVFrame* frame, int count) {
  const int bytes = lav::av_get_bytes_per_sample(AVSampleFormat(frame->format));
  const bool planar = lav::av_sample_fmt_is_planar(AVSampleFormat(frame->format));
  const int planes = planar ? frame->ch_layout.nb_channels : 1;
  const int step = bytes * (planar ? 1 : frame->ch_layout.nb_channels);
  for (int p = 0; p < planes; ++p) frame->extended_data[p] += static_cast<std::ptrdiff_t>(count) * step;
  frame->nb_samples -= count;
}

void TCustomFFmpeg::AudioOut(TOutputStream& ost, TInputStream& ist, AVFrame* frame) {
  const TOptionState& o = options_.State();
  TEncoder& e = *ost.enc;
  AVCodecContext* c = e.ctx.get();
  AVAudioFifo* fifo = e.fifo.get();
  const int outRate = c->sample_rate;
  const int inRate = frame->sample_rate > 0 ? frame->sample_rate : ist.dec->sample_rate;

  // The resampler is rebuilt whenever the input rate, format or layout differs from what it was
  // set up for. The first frame always counts as changed.
  const bool changed = !e.swr || e.swrInRate != inRate || e.swrInFormat != frame->format ||
                       !SameLayout(e.swrInLayout, frame->ch_layout);
  if (changed) {
    e.swr.reset();
    // When the input already matches the encoder and resampling is not forced, e.swr stays empty
    // and frames go into the fifo as they are.
    const bool needed = e.resample || inRate != outRate || frame->format != c->sample_fmt ||
                        !SameLayout(frame->ch_layout, c->ch_layout);
    if (needed) {
      SwrContext* swr = nullptr;
      // Chooses the error message: rate or channel-count problems are reported as resampling, and
      // all others as format conversion.
      const bool rateOrChannels =
          inRate != outRate || frame->ch_layout.nb_channels != c->ch_layout.nb_channels;
      if (lav::swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, outRate, &frame->ch_layout,
                                   AVSampleFormat(frame->format), inRate, 0, nullptr) < 0 ||
          !swr)
        Fail("Out of memory in do_audio_out");
      e.swr.reset(swr);
      lav::av_opt_set_int(swr, "filter_size", 16, 0);
      lav::av_opt_set_int(swr, "phase_shift", 10, 0);
      lav::av_opt_set_int(swr, "linear_interp", 0, 0);
      lav::av_opt_set_double(swr, "cutoff", 0.8, 0);
      // A downmix never clips: the library scales its matrix to unity gain only for integer
      // samples unless told to for every format.
      lav::av_opt_set_double(swr, "rematrix_maxval", 1.0, 0);
      // The matrix is set before swr_init, which is where it takes effect.
      if (!SetMonoMatrix(swr, frame->ch_layout, c->ch_layout) || lav::swr_init(swr) < 0) {
        e.swr.reset();
        if (rateOrChannels)
          Fail(Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                      frame->ch_layout.nb_channels, inRate, c->ch_layout.nb_channels, outRate));
        Fail(Format("Cannot convert %s sample format to %s sample format",
                    lav::av_get_sample_fmt_name(AVSampleFormat(frame->format)),
                    lav::av_get_sample_fmt_name(c->sample_fmt)));
      }
    }
    // Recorded even when no resampler is needed, so the next frame with the same input skips this
    // block.
    e.swrInRate = inRate;
    e.swrInFormat = frame->format;
    lav::av_channel_layout_uninit(&e.swrInLayout);
    lav::av_channel_layout_copy(&e.swrInLayout, &frame->ch_layout);
  }

  const std::uint8_t** in = const_cast<const std::uint8_t**>(frame->extended_data);
  int inSamples = frame->nb_samples;
  const int waiting = lav::av_audio_fifo_size(fifo);
  // The input frame's time in seconds after the start offset.
  const double inputTime = static_cast<double>(ist.framePts - o.StartTime) / AV_TIME_BASE;
  if (o.AudioSyncMethod) {
    // Example: input at 2.0 s and 48000 Hz is sample 96000. With syncOpts at 95000 and 500 samples
    // in the fifo, delta is 500, which is padded with silence if drift handling applies.
    const double delta = inputTime * outRate - static_cast<double>(e.syncOpts) - waiting;
    if (std::fabs(delta) > 50) {
      // On the first frame, or when the drift exceeds the threshold in seconds times the rate, the
      // gap is closed at once by dropping or padding. Smaller drift after that is only
      // compensated.
      if (!e.compensating || std::fabs(delta) > o.AudioDriftThreshold * outRate) {
        if (delta < 0) {
          // delta counts output samples. Scaling it by inRate / outRate gives input samples,
          // capped at the frame's length.
          const int drop = static_cast<int>(std::min<double>(-delta * inRate / outRate, inSamples));
          if (o.Verbose > 2) LogFmt(llVerbose, "discarding %d audio samples", drop);
          // A frame that lies wholly behind the output is skipped entirely.
          if (drop >= inSamples) return;
          DropLeadingSamples(frame, drop);
          inSamples -= drop;
        } else {
          const int add = static_cast<int>(delta);
          if (o.Verbose > 2) LogFmt(llVerbose, "adding %d audio samples of silence", add);
          WriteSilence(fifo, c, add);
        }
      } else if (o.AudioSyncMethod > 1 && e.swr) {
        // Compensation is limited to AudioSyncMethod samples, spread by the resampler over outRate
        // samples, so it needs a resampler.
        const int comp = static_cast<int>(std::clamp<double>(delta, -o.AudioSyncMethod, o.AudioSyncMethod));
        if (o.Verbose > 2)
          LogFmt(llVerbose, "compensating audio timestamp drift:%f compensation:%d in:%d", delta, comp,
                 outRate);
        lav::swr_set_compensation(e.swr.get(), comp, outRate);
      }
    }
    // Marks the first frame as aligned, so later small drift goes to compensation.
    e.compensating = true;
  } else {
    // Follows the input's time; never backwards, the muxers need rising timestamps.
    const std::int64_t position = std::llround(inputTime * outRate) - waiting;
    // Example: a position of 100 while syncOpts is 200 leaves syncOpts at 200. After the first
    // frame only forward moves are taken.
    if (!e.compensating || position > e.syncOpts) e.syncOpts = std::max<std::int64_t>(position, 0);
    e.compensating = true;
  }

  if (e.swr) {
    // An upper bound on the samples the resampler can return for this input, including what it has
    // buffered.
    const int capacity = lav::swr_get_out_samples(e.swr.get(), inSamples);
    if (capacity < 0) Fail("Buffer sizes too large in do_audio_out");
    TFramePtr conv = NewFrame();
    if (!conv) Fail("Out of memory in do_audio_out");
    conv->format = c->sample_fmt;
    // At least one sample, so the buffer can be allocated even when the bound is 0.
    conv->nb_samples = std::max(capacity, 1);
    lav::av_channel_layout_copy(&conv->ch_layout, &c->ch_layout);
    if (lav::av_frame_get_buffer(conv.get(), 0) < 0) Fail("Out of memory in do_audio_out");
    // got may be 0 while the resampler buffers; nothing is written to the fifo then.
    const int got = lav::swr_convert(e.swr.get(), conv->extended_data, conv->nb_samples, in, inSamples);
    if (got < 0) Fail("av_audio_convert() failed");
    if (got > 0 && lav::av_audio_fifo_write(fifo, reinterpret_cast<void**>(conv->extended_data), got) < got)
      Fail("av_fifo_realloc2() failed");
  } else if (lav::av_audio_fifo_write(fifo, reinterpret_cast<void**>(frame->extended_data), inSamples) <
             inSamples) {
    Fail("av_fifo_realloc2() failed");
  }

  // Encoders with a fixed frame size get exactly frame_size samples per frame. Others take
  // everything waiting as one frame, so the loop runs once.
  const bool wholeFrames = c->frame_size > 0 && !(c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  const int frameSize = wholeFrames ? c->frame_size : std::max(lav::av_audio_fifo_size(fifo), 1);
  while (lav::av_audio_fifo_size(fifo) >= frameSize) {
    AVFrame* f = e.audioFrame.get();
    lav::av_frame_unref(f);
    f->format = c->sample_fmt;
    f->nb_samples = frameSize;
    f->sample_rate = outRate;
    lav::av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
    if (lav::av_frame_get_buffer(f, 0) < 0) Fail("Out of memory in do_audio_out");
    lav::av_audio_fifo_read(fifo, reinterpret_cast<void**>(f->extended_data), frameSize);
    // pts counts samples at the output rate and advances by each frame's size.
    f->pts = e.syncOpts;
    EncodeAudioFrame(ost, f);
    e.syncOpts += frameSize;
  }
}

void TCustomFFmpeg::FlushAudio(TOutputStream& ost) {
  TEncoder& e = *ost.enc;
  AVCodecContext* c = e.ctx.get();
  // The encoder is marked drained before its last frame.
  e.drained = true;
  const int left = e.fifo ? lav::av_audio_fifo_size(e.fifo.get()) : 0;
  if (left > 0) {
    // A fixed-size encoder without small-last-frame support gets a full frame, with the tail
    // padded with silence.
    const bool variable = c->frame_size <= 0 || (c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ||
                          (c->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    const int size = variable ? left : c->frame_size;
    if (size <= 0) Fail("frame_bytes invalid.");
    AVFrame* f = e.audioFrame.get();
    lav::av_frame_unref(f);
    f->format = c->sample_fmt;
    f->nb_samples = size;
    f->sample_rate = c->sample_rate;
    lav::av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
    if (lav::av_frame_get_buffer(f, 0) < 0) Fail("Out of memory in do_audio_out");
    // Silence goes in first and the remaining samples are read over its start, so a full-size
    // frame ends in silence.
    lav::av_samples_set_silence(f->extended_data, 0, size, c->ch_layout.nb_channels, c->sample_fmt);
    lav::av_audio_fifo_read(e.fifo.get(), reinterpret_cast<void**>(f->extended_data), left);
    f->pts = e.syncOpts;
    EncodeAudioFrame(ost, f);
    // pts advances by the real samples only, not by the padding.
    e.syncOpts += left;
  }
  // A null frame hands over the final batch and then sends the encoder its end of stream.
  EncodeAudioFrame(ost, nullptr);
}

void TCustomFFmpeg::EncodeAudioFrame(TOutputStream& ost, AVFrame* frame) {
  TEncoder& e = *ost.enc;
  if (frame) {
    // The encoding stage keeps a reference of its own.
    std::shared_ptr<AVFrame> copy(lav::av_frame_clone(frame), TFrameFree{});
    if (!copy) Fail("Out of memory in do_audio_out");
    e.soundWaiting.push_back(std::move(copy));
    // A frame of sound is little work: handed over one by one, the hand-over would cost about
    // as much as the encoding.
    if (e.soundWaiting.size() < kSoundFramesPerWork && pipeline_->Threaded()) return;
  }
  std::vector<std::shared_ptr<AVFrame>> frames;
  frames.swap(e.soundWaiting);
  const bool end = !frame;
  // The lambda holds its own copy of the batch, since soundWaiting is empty again right after the
  // swap.
  EncodeWork(ost, [this, &ost, frames, end](TPacketSink& out) {
    for (const auto& f : frames) {
      if (lav::avcodec_send_frame(ost.enc->ctx.get(), f.get()) < 0) Fail("Audio encoding failed");
      ReceivePackets(ost, "Audio encoding failed", out);
    }
    // Only the flush call sends the null frame that ends the stream.
    if (!end) return;
    if (lav::avcodec_send_frame(ost.enc->ctx.get(), nullptr) < 0) Fail("Audio encoding failed");
    ReceivePackets(ost, "Audio encoding failed", out);
  });
}

}  // namespace vm
