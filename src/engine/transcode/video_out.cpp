// Video of one output stream: frame-rate sync with drops and duplicates, crop, pad and
// scale, encoding.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/text_format.h"
#include "engine/ffmpeg_logger.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {
namespace {

// Plane pointers of picture moved to (x, y); x and y are even for subsampled formats.
void OffsetPlanes(const AVPixFmtDescriptor* desc, std::uint8_t* const src[4], const int lines[4], int x,
                  int y, std::uint8_t* out[4]) {
  // Every pointer is copied first, so absent planes stay null in out. Example for yuv420p with
  // x=16, y=8: luma moves 16 bytes and 8 rows, chroma moves 8 bytes and 4 rows.
  for (int p = 0; p < 4; ++p) {
    out[p] = src[p];
    if (!src[p]) continue;
    // Planes 1 and 2 of non-RGB formats are subsampled, so the offset is shifted by the chroma
    // log2 factors; the planes of RGB formats all have full size.
    const bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    const int px = chroma ? (x >> desc->log2_chroma_w) : x;
    const int py = chroma ? (y >> desc->log2_chroma_h) : y;
    int step = 0;
    // The byte step is the largest step of any component stored in this plane. For nv12, plane 1
    // holds both U and V, so the step is 2.
    for (int c = 0; c < desc->nb_components; ++c)
      if (desc->comp[c].plane == p) step = std::max(step, desc->comp[c].step);
    // The offset is computed in ptrdiff_t, so rows times line size cannot overflow int on large
    // pictures.
    out[p] = src[p] + static_cast<std::ptrdiff_t>(py) * lines[p] + static_cast<std::ptrdiff_t>(px) * step;
  }
}

// Paints the picture in the pad colour (Y, U, V) or black for formats that are not YUV.
void FillPadColour(AVFrame* f, const int yuv[3]) {
  // desc may be null; then every plane is treated as full height and filled with 0, or 0xff for
  // plane 3.
  const AVPixFmtDescriptor* desc = lav::av_pix_fmt_desc_get(AVPixelFormat(f->format));
  // Only 8-bit planar YUV takes the Y, U and V values; every other format is filled with zero
  // bytes.
  const bool planarYuv = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) &&
                         (desc->flags & AV_PIX_FMT_FLAG_PLANAR) && desc->nb_components >= 3 &&
                         desc->comp[0].depth == 8;
  for (int p = 0; p < 4 && f->data[p]; ++p) {
    // Chroma height rounds up, e.g. a height of 481 with log2_chroma_h 1 gives 241 rows.
    const int h = (p == 1 || p == 2) && desc ? AV_CEIL_RSHIFT(f->height, desc->log2_chroma_h) : f->height;
    // Plane 3 is alpha and is made fully opaque; Y, U and V are each cut to one byte.
    const int value = planarYuv && p < 3 ? (yuv[p] & 0xff) : (p == 3 ? 0xff : 0);
    // The whole linesize is set, including the padding bytes past the visible width.
    for (int y = 0; y < h; ++y)
      std::memset(f->data[p] + static_cast<std::ptrdiff_t>(y) * f->linesize[p], value, f->linesize[p]);
  }
}

}  // namespace

void TCustomFFmpeg::VideoOut(TOutputStream& ost, TInputStream& ist, AVFrame* frame) {
  const TOptionState& o = options_.State();
  TEncoder& e = *ost.enc;
  AVCodecContext* c = e.ctx.get();
  // Frames past maxFrames are dropped without any message.
  if (e.frameNumber >= ost.maxFrames) return;
  AVFrame* picture = frame;
  // With a filter graph, cropping, padding and scaling are skipped here and the frame is passed on
  // as it is.
  if (!e.graph) {
    // Size and format are compared with the last seen frame; on a change, the bands are rescaled
    // and the scaler is dropped so that it is rebuilt below.
    if (frame->width != e.originalWidth || frame->height != e.originalHeight ||
        frame->format != e.originalFormat) {
      LogFmt(llQuiet, "Input Stream #%d.%d frame size changed to %dx%d, %s", ist.file, ist.index,
             frame->width, frame->height, lav::av_get_pix_fmt_name(AVPixelFormat(frame->format)));
      // Each band is scaled in proportion and made even. For example, 20 going from 480 to 720
      // rows gives 30, and 21 going from 480 to 360 gives 15, made 14. The result is 0 when the
      // old size is 0.
      auto scaleBand = [](int band, int now, int before) { return before ? (band * now / before) & ~1 : 0; };
      e.topBand = scaleBand(e.topBand, frame->height, e.originalHeight);
      e.bottomBand = scaleBand(e.bottomBand, frame->height, e.originalHeight);
      e.leftBand = scaleBand(e.leftBand, frame->width, e.originalWidth);
      e.rightBand = scaleBand(e.rightBand, frame->width, e.originalWidth);
      e.originalWidth = frame->width;
      e.originalHeight = frame->height;
      e.originalFormat = frame->format;
      // Once set, resizing stays on, so every later frame goes through the scaler.
      e.resizing = true;
      e.scaler.reset();
      // The spare picture has the encoder's size and format and is allocated only once; its
      // borders keep the pad colour.
      if (!e.spare) {
        e.spare = NewFrame();
        if (!e.spare) Fail("Cannot allocate temp picture, check pix fmt");
        e.spare->format = c->pix_fmt;
        e.spare->width = c->width;
        e.spare->height = c->height;
        if (lav::av_frame_get_buffer(e.spare.get(), 0) < 0)
          Fail("Cannot allocate temp picture, check pix fmt");
        FillPadColour(e.spare.get(), o.PadColor);
      }
    }
    // Source is the cropped input, destination the encoder size minus padding. Example: a 720x576
    // input with 8-pixel bands on every side, into 640x480 with 40-pixel top and bottom pads,
    // scales 704x560 to 640x400.
    if (e.resizing && !e.scaler) {
      e.scaler.reset(lav::sws_getCachedContext(
          nullptr, frame->width - e.leftBand - e.rightBand, frame->height - e.topBand - e.bottomBand,
          AVPixelFormat(frame->format), c->width - e.padLeft - e.padRight, c->height - e.padTop - e.padBottom,
          c->pix_fmt, options_.ScalerFlags(), nullptr, nullptr, nullptr));
      if (!e.scaler) Fail("Cannot get resampling context");
    }
    if (e.spare) {
      if (!e.spare->opaque) {
        FillPadColour(e.spare.get(), o.PadColor);
        e.spare->opaque = e.spare.get();  // painted once; later frames only fill the inside
      }
      // The encoder may still hold the previous picture.
      if (lav::av_frame_make_writable(e.spare.get()) < 0) Fail("error padding picture");
      const AVPixFmtDescriptor* srcDesc = lav::av_pix_fmt_desc_get(AVPixelFormat(frame->format));
      const AVPixFmtDescriptor* dstDesc = lav::av_pix_fmt_desc_get(c->pix_fmt);
      std::uint8_t* src[4];
      std::uint8_t* dst[4];
      // src starts at the crop corner and dst at the pad corner, so only the inside area is
      // written.
      OffsetPlanes(srcDesc, frame->data, frame->linesize, e.leftBand, e.topBand, src);
      OffsetPlanes(dstDesc, e.spare->data, e.spare->linesize, e.padLeft, e.padTop, dst);
      const int w = frame->width - e.leftBand - e.rightBand;
      const int h = frame->height - e.topBand - e.bottomBand;
      // This check comes before any write into the spare. With ExitOnError the run stops;
      // otherwise the frame is logged and dropped.
      if (w <= 0 || h <= 0) {
        if (o.ExitOnError) Fail("error cropping picture");
        LogFmt(llError, "error cropping picture");
        return;
      }
      // The scaler gets the offset plane pointers with the frame's own line sizes; the slice
      // height is the cropped height h.
      if (e.scaler) {
        lav::sws_scale(e.scaler.get(), src, frame->linesize, 0, h, dst, e.spare->linesize);
      } else {
        // Without a scaler, the cropped w by h region is copied as it is, with c->pix_fmt
        // describing both sides.
        const int srcLines[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2],
                                 frame->linesize[3]};
        lav::av_image_copy(dst, e.spare->linesize, const_cast<const std::uint8_t**>(src), srcLines,
                           c->pix_fmt, w, h);
      }
      // The spare stands in for the frame, so it carries the frame's pts.
      e.spare->pts = frame->pts;
      picture = e.spare.get();
    }
  }

  if (Flags()) PreviewStep(picture, ist.framePts);
  // tick is one encoder time-base unit in AV_TIME_BASE units, e.g. 40000 for 1/25.
  const double tick = av_q2d(c->time_base) * AV_TIME_BASE;
  // start is in encoder ticks: a framePts of 2,000,000 with StartTime 0 at 1/25 gives 50.
  const double start = static_cast<double>(ist.framePts - o.StartTime) / tick;
  // Without a pacer, each picture is sent at its rounded tick with no duration, and syncOpts is
  // set to the tick after it.
  if (!e.pacer) {
    SendPicture(ost, picture, std::llround(start), 0);
    e.syncOpts = std::llround(start) + 1;
    return;
  }
  // The length is 0 when the next pts is unknown or not later than this one.
  const double length =
      ist.frameNextPts > ist.framePts ? static_cast<double>(ist.frameNextPts - ist.framePts) / tick : 0;
  PaceVideoFrame(ost, picture, start, length);
}

// Stamps the picture with its tick and the field order and quality options, then hands it to
// EncodeVideoFrame; frameNumber counts pictures handed off, not packets produced.
void TCustomFFmpeg::SendPicture(TOutputStream& ost, AVFrame* picture, std::int64_t tick,
                                std::int64_t duration) {
  const TOptionState& o = options_.State();
  TEncoder& e = *ost.enc;
  AVCodecContext* c = e.ctx.get();
  picture->pts = tick;
  // A negative TopFieldFirst leaves the decoder's interlacing flags untouched.
  if (o.TopFieldFirst >= 0) {
    picture->interlaced_frame = 1;
    picture->top_field_first = o.TopFieldFirst;
  }
  // In fixed-quality mode each picture carries the codec's global_quality.
  if (c->flags & AV_CODEC_FLAG_QSCALE) picture->quality = c->global_quality;
  // AV_PICTURE_TYPE_NONE lets the encoder choose the picture type.
  picture->pict_type = AV_PICTURE_TYPE_NONE;
  EncodeVideoFrame(ost, picture, tick, duration);
  ++e.frameNumber;
}

// The clone adds a frame reference, which TFrameFree releases when the last copy of the shared_ptr
// goes. ost is captured by reference, so the stream must outlive the queued work.
void TCustomFFmpeg::EncodeVideoFrame(TOutputStream& ost, AVFrame* picture, std::int64_t tick,
                                     std::int64_t duration) {
  // The encoding stage keeps a reference of its own: the loop goes on with the next picture.
  std::shared_ptr<AVFrame> copy(lav::av_frame_clone(picture), TFrameFree{});
  if (!copy) Fail("Out of memory");
  EncodeWork(ost, [this, &ost, copy, tick, duration](TPacketSink& out) {
    TEncoder& e = *ost.enc;
    if (duration > 0) {
      // Encoders give packets no duration; the last picture's would otherwise be lost.
      if (e.durations.size() > 512) e.durations.erase(e.durations.begin());
      e.durations[tick] = duration;
    }
    // Any send failure is fatal; each send is followed by draining every packet that is ready.
    if (lav::avcodec_send_frame(e.ctx.get(), copy.get()) < 0) Fail("Video encoding failed");
    ReceivePackets(ost, "Video encoding failed", out);
  });
}

// Receives packets until the encoder answers EAGAIN or EOF. Each packet is allocated fresh and its
// ownership moves to the sink.
void TCustomFFmpeg::ReceivePackets(TOutputStream& ost, const char* failure, TPacketSink& out) {
  TEncoder& e = *ost.enc;
  AVCodecContext* c = e.ctx.get();
  const int stream = StreamNumber(ost);
  for (;;) {
    TPacketPtr owned = NewPacket();
    if (!owned) Fail("Out of memory");
    AVPacket* pkt = owned.get();
    const int err = lav::avcodec_receive_packet(c, pkt);
    // libvpx and libaom give the whole first pass's statistics once, when drained.
    if (err == AVERROR_EOF && e.logFile && c->stats_out && e.codec && StatsWhenDrained(e.codec->name)) {
      std::fputs(c->stats_out, e.logFile);
      std::fclose(e.logFile);
      e.logFile = nullptr;
    }
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
    if (err < 0) Fail(failure);
    if (ost.kind == AVMEDIA_TYPE_VIDEO) {
      std::size_t size = 0;
      const std::uint8_t* stats = lav::av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &size);
      char pictType = '?';
      // The quality side data starts with a 32-bit quality and then a picture-type byte, so at
      // least 5 bytes are needed to read both; otherwise the type is shown as '?'.
      if (stats && size >= 5) {
        int quality;
        std::memcpy(&quality, stats, sizeof quality);
        e.lastQuality = static_cast<float>(quality) / FF_QP2LAMBDA;
        pictType = lav::av_get_picture_type_char(AVPictureType(stats[4]));
      }
      // For other encoders, the first-pass statistics are appended after every packet.
      if (e.logFile && c->stats_out) std::fputs(c->stats_out, e.logFile);
      videoSize_ += pkt->size;
      if (!options_.State().VStatsFilename.empty()) WriteVideoStats(ost, pkt->size, pictType);
    } else if (ost.kind == AVMEDIA_TYPE_AUDIO) {
      audioSize_ += pkt->size;
    }
    if (ost.kind == AVMEDIA_TYPE_VIDEO) {
      // The lookup uses the encoder tick, so it must come before the rescale below. A duration the
      // packet already has is kept, and the entry is erased once used.
      const auto known = e.durations.find(pkt->pts);
      if (known != e.durations.end()) {
        if (pkt->duration <= 0) pkt->duration = known->second;
        e.durations.erase(known);
      }
    }
    // Timestamps are rescaled from the encoder's time base to the stream's time base.
    lav::av_packet_rescale_ts(pkt, c->time_base, ost.st->time_base);
    pkt->stream_index = ost.st->index;
    out.Give(stream, std::move(owned));
  }
}

// The stats file is opened on the first call and stays open in vstatsFile_; failing to open it is
// fatal.
void TCustomFFmpeg::WriteVideoStats(TOutputStream& ost, int frameBytes, char pictType) {
  const TOptionState& o = options_.State();
  TEncoder& e = *ost.enc;
  if (!vstatsFile_) {
    vstatsFile_ = std::fopen(o.VStatsFilename.c_str(), "w");
    if (!vstatsFile_) Fail("fopen fail: " + o.VStatsFilename);
  }
  AVCodecContext* c = e.ctx.get();
  std::string line = Format("frame= %5d q= %2.1f ", e.frameNumber.load(), e.lastQuality.load());
  line += Format("f_size= %6d ", frameBytes);
  // Elapsed time is frameNumber times the time base, at least 0.01, so avg_br never divides by
  // zero.
  const double t = std::max(e.frameNumber * av_q2d(c->time_base), 0.01);
  // Assumes the packet lasts one time-base unit: 5000 bytes at 1/25 gives 5000*8*25/1000 = 1000
  // kbits/s.
  const double rate = frameBytes * 8.0 / av_q2d(c->time_base) / 1000.0;
  line +=
      Format("s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
             static_cast<double>(videoSize_) / 1024, t, rate, static_cast<double>(videoSize_) * 8 / t / 1000);
  line += Format("type= %c\n", pictType);
  std::fputs(line.c_str(), vstatsFile_);
}

// Cuts the subtitle's display span to the clip and makes its display times relative. It then
// encodes one packet, or two for DVB, whose pts comes from the clipped start.
void TCustomFFmpeg::SubtitleOut(TOutputStream& ost, TInputStream& ist, AVSubtitle& sub) {
  const TOptionState& o = options_.State();
  TEncoder& e = *ost.enc;
  AVCodecContext* c = e.ctx.get();
  if (sub.pts == AV_NOPTS_VALUE) {
    if (o.ExitOnError) Fail("Subtitle packets must have a pts");
    LogFmt(llError, "Subtitle packets must have a pts");
    return;
  }
  (void)ist;
  // Each call allocates a 1 MiB encode buffer.
  static constexpr int kSubtitleBuffer = 1024 * 1024;
  std::vector<std::uint8_t> buffer(kSubtitleBuffer);
  const bool dvb = c->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  const int passes = dvb ? 2 : 1;
  // base is in AV_TIME_BASE units relative to StartTime. Example: pts 5,000,000, StartTime
  // 2,000,000 and start_display_time 500 ms give 3,500,000.
  std::int64_t base =
      sub.pts - o.StartTime +
      lav::av_rescale_q(sub.start_display_time, AVRational{1, 1000}, AVRational{1, AV_TIME_BASE});
  const std::uint32_t start = sub.start_display_time;
  std::uint32_t end = sub.end_display_time;
  // Like the sound and the pictures, a subtitle shows only within the clip: one that began
  // before its start shows from the start on, one that lasts past its end stops there.
  const bool timed = end > start;
  // Display milliseconds become microseconds; with end_display_time 2500 in the example, finish is
  // 5,500,000. Untimed subtitles run to INT64_MAX.
  std::int64_t finish = timed ? base + std::int64_t{end - start} * 1000 : INT64_MAX;
  // A subtitle that ends at or before the clip start is dropped.
  if (finish <= 0) return;
  if (o.RecordingTime != INT64_MAX) {
    // A subtitle that starts at or after the recording time is dropped; one that lasts longer is
    // cut at it.
    if (base >= o.RecordingTime) return;
    if (timed) finish = std::min(finish, o.RecordingTime);
  }
  if (base < 0) base = 0;
  // end is recomputed so that start to end covers base to finish: with RecordingTime 5,000,000 in
  // the example, end becomes 500 + 1500 = 2000.
  if (timed) end = start + static_cast<std::uint32_t>((finish - base) / 1000);
  sub.end_display_time = end;
  sub.end_display_time -= sub.start_display_time;
  // After this, end_display_time holds the duration (1500 in the example) and start_display_time
  // is 0.
  sub.start_display_time = 0;
  // The rect count is saved so the caller's subtitle has its rects again after the clearing pass.
  const unsigned rects = sub.num_rects;
  for (int i = 0; i < passes; ++i) {
    if (i == 1) sub.num_rects = 0;  // the second DVB packet clears the screen
    const int size = lav::avcodec_encode_subtitle(c, buffer.data(), kSubtitleBuffer, &sub);
    if (size < 0) Fail("Subtitle encoding failed");
    // encPacket_ is reused, and av_new_packet gives it a fresh buffer of exactly size bytes.
    AVPacket* pkt = encPacket_.get();
    if (lav::av_new_packet(pkt, size) < 0) Fail("Subtitle encoding failed");
    std::memcpy(pkt->data, buffer.data(), size);
    pkt->pts = lav::av_rescale_q(base, AVRational{1, AV_TIME_BASE}, ost.st->time_base);
    // DVB packets are shifted by the display start or end at 90 ticks per millisecond.
    if (dvb) pkt->pts += 90 * (i == 0 ? start : end);
    pkt->dts = pkt->pts;
    // Containers that store a display time per subtitle take it from the packet.
    if (!dvb && end > start)
      pkt->duration = lav::av_rescale_q(end - start, AVRational{1, 1000}, ost.st->time_base);
    pkt->stream_index = ost.st->index;
    HandOut(ost, pkt);
  }
  sub.num_rects = rects;
}

}  // namespace vm
