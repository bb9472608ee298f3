// Pictures on the output's clock: constant rate or each at its own time, every picture
// placed once the next one's time is known, and the last one kept for as long as it lasts.
#include <cmath>
#include <cstring>

#include "engine/ffmpeg_logger.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {
namespace {

// Milliseconds: fine enough for any picture spacing, and within every listed encoder's limits.
constexpr AVRational kPictureTimes{1, 1000};

// Frame times that wander: the rate a container's header gives is not the rate pictures come at.
bool UnevenRate(const AVStream& st) {
  const AVRational r = st.r_frame_rate, avg = st.avg_frame_rate;
  if (r.num <= 0 || r.den <= 0 || avg.num <= 0 || avg.den <= 0) return false;
  return std::fabs(av_q2d(r) / av_q2d(avg) - 1) > 0.02;
}

// Containers that store each picture's time, with an encoder that takes any clock.
bool KeepsPictureTimes(const AVOutputFormat& format, const AVCodec* codec) {
  if ((format.flags & AVFMT_NOTIMESTAMPS) || std::strcmp(format.name, "avi") == 0 || !codec) return false;
  switch (codec->id) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_VP8:
    case AV_CODEC_ID_VP9:
    case AV_CODEC_ID_AV1:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TCustomFFmpeg::SetupPicturePacing(TOutputStream& ost) {
  const TOptionState& o = options_.State();
  TEncoder& e = *ost.enc;
  if (o.VideoSyncMethod == 0) return;
  const AVOutputFormat* format = outputs_[ost.file].ctx->oformat;
  bool variable = o.VideoSyncMethod == 2 || (o.VideoSyncMethod == -1 && (format->flags & AVFMT_VARIABLE_FPS));
  // A source of uneven rate keeps all its pictures at their times unless a rate was asked for.
  if (o.VideoSyncMethod == -1 && !o.FrameRateGiven && UnevenRate(*ost.source->st) &&
      KeepsPictureTimes(*format, e.codec)) {
    variable = true;
    e.ctx->time_base = kPictureTimes;
  }
  e.pacer = std::make_unique<TFramePacer>(variable);
}

void TCustomFFmpeg::PaceVideoFrame(TOutputStream& ost, AVFrame* picture, double start, double length) {
  TEncoder& e = *ost.enc;
  if (!e.held) {
    e.held = NewFrame();
    if (!e.held) Fail("Out of memory");
  }
  if (e.held->buf[0]) PlaceHeldPicture(ost, start);
  if (lav::av_frame_ref(e.held.get(), picture) < 0) Fail("Out of memory");
  e.heldStart = start;
  e.heldLength = length;
}

void TCustomFFmpeg::PlaceHeldPicture(TOutputStream& ost, double next) {
  const TOptionState& o = options_.State();
  TEncoder& e = *ost.enc;
  if (next > e.heldStart) e.lastGap = next - e.heldStart;
  const TPicturePlace place = e.pacer->Place(e.heldStart, next);
  const std::int64_t count = std::min<std::int64_t>(place.count, ost.maxFrames - e.frameNumber);
  if (place.count == 0) {
    ++dropCount_;
    countersChanged_ = true;
    if (o.Verbose > 2) LogFmt(llVerbose, "*** drop!");
  } else if (place.count > 1) {
    dupCount_ += static_cast<int>(place.count - 1);
    countersChanged_ = true;
    if (o.Verbose > 2) LogFmt(llVerbose, "*** %d dup!", static_cast<int>(place.count - 1));
  }
  for (std::int64_t i = 0; i < count; ++i) SendPicture(ost, e.held.get(), place.first + i, place.duration);
  e.syncOpts = e.pacer->NextTick();
  lav::av_frame_unref(e.held.get());
}

void TCustomFFmpeg::FinishPictures(TOutputStream& ost) {
  TEncoder& e = *ost.enc;
  if (!e.pacer || !e.held || !e.held->buf[0]) return;
  // The last picture lasts as long as the source shows it, or as long as the one before.
  double length = e.heldLength > 0 ? e.heldLength : e.lastGap;
  if (length <= 0) length = 1 / (av_q2d(e.ctx->time_base) * av_q2d(e.ctx->framerate));
  double end = e.heldStart + length;
  const TOptionState& o = options_.State();
  if (o.RecordingTime != INT64_MAX)
    end = std::min(end, static_cast<double>(o.RecordingTime) / AV_TIME_BASE / av_q2d(e.ctx->time_base));
  PlaceHeldPicture(ost, end);
}

}  // namespace vm
