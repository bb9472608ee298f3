// The progress line and the progress event of a task.
#include <algorithm>

#include "common/text_format.h"
#include "engine/ffmpeg_logger.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {

// Builds the progress text and either sends it to the relay as TProgressInfo or writes it to the
// log; when last is set it also writes the byte summary.
void TCustomFFmpeg::Report(bool last, int fileIndex) {
  const TOptionState& o = options_.State();
  const std::int64_t now = ClockMicroseconds();
  lastReport_ = now;
  // While the writer runs, the file is its own; it leaves its size after each packet.
  const std::int64_t size = pipeline_ && pipeline_->Threaded() ? writtenBytes_.load() : OutputBytes();

  // A joined output lists its streams once per part; every listing stands for the whole stream.
  auto written = [&](const TOutputStream& ost) {
    // An encoded stream counts the encoder's pictures; a copied one adds up the packets of every
    // listing that shares its stream.
    if (!ost.copy) return static_cast<std::int64_t>(ost.enc->frameNumber);
    std::int64_t n = 0;
    for (auto& other : ost_)
      if (other->st == ost.st) n += other->frames;
    return n;
  };
  // The furthest output time across all listings of the same stream.
  auto reached = [&](const TOutputStream& ost) {
    double t = 0;
    for (auto& other : ost_)
      if (other->st == ost.st) t = std::max(t, other->outTime.load());
    return t;
  };

  std::string line;
  bool video = false;
  int frameNumber = 0, fps = 0;
  float q = -1;
  for (auto& ost : ost_) {
    if (ost->kind != AVMEDIA_TYPE_VIDEO) continue;
    const float quality = ost->copy ? -1.0f : ost->enc->lastQuality.load();
    if (!video) {
      video = true;
      frameNumber = static_cast<int>(written(*ost));
      q = quality;
      const double t = static_cast<double>(now - runStart_) / AV_TIME_BASE;
      // Pictures per second over the whole run, rounded, and 0 during the first second; for
      // example 250 pictures in 10 s gives 25.
      fps = t > 1 ? static_cast<int>(frameNumber / t + 0.5) : 0;
      // A first pass of libvpx or libaom writes no packet at all until its end.
      if (frameNumber == 0 && ost->frames == 0 && o.DoPass != 1) return;
      line = Format("frame=%5d fps=%3d q=%3.1f ", frameNumber, fps, q);
      if (last) line += "L";
    } else {
      line += Format("q=%2.1f ", quality);
    }
  }

  // 1e10 marks that no stream has reached a time yet; the smallest positive time, from the stream
  // furthest behind, is the one shown.
  double time = 1e10;
  for (auto& ost : ost_) {
    double t = reached(*ost);
    // An encoding stream that is not subtitles also counts the encoder's next tick, converted to
    // seconds by its time base.
    if (ost->encoding && ost->enc->ctx && ost->kind != AVMEDIA_TYPE_SUBTITLE)
      t = std::max(t, ost->enc->syncOpts * av_q2d(ost->enc->ctx->time_base));
    if (t > 0) time = std::min(time, t);
  }
  // The floor keeps the rate finite; for example 1,000,000 bytes over 10 s gives 800 kbit/s.
  if (time < 0.01) time = 0.01;
  if (time >= 1e10) time = 0.01;
  const double bitrate = size * 8.0 / time / 1000.0;

  if (progressOn_ || o.Verbose > 0 || last) {
    line += Format("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", static_cast<double>(size) / 1024, time,
                   bitrate);
    if (dupCount_ || dropCount_) line += Format(" dup=%d drop=%d", dupCount_.load(), dropCount_.load());
    // When dup or drop counts change, the line is logged once even when progress goes to the
    // relay.
    if (countersChanged_ && o.Verbose >= 0 && progressOn_) {
      LogFmt(llVerbose, "%s", line.c_str());
      countersChanged_ = false;
    }
    TTaskRelays* relays = relays_;
    if (progressOn_ && relays) {
      TProgressInfo info;
      info.TaskIndex = taskIndex_;
      info.FileIndex = fileIndex;
      info.FrameNumber = frameNumber;
      info.FPS = fps;
      info.Quality = q;
      info.BitRate = static_cast<float>(bitrate);
      info.CurrentSize = size;
      // Seconds become microseconds, the unit TotalDuration is kept in.
      info.CurrentDuration = static_cast<std::int64_t>(time * AV_TIME_BASE);
      info.TotalDuration = totalDuration_;
      relays->ProgressRelay(this, info);
    } else if (o.Verbose >= 0) {
      LogFmt(llVerbose, "%s", line.c_str());
    }
  }
  if (last && o.Verbose >= 0) {
    // Overhead is the file size beyond the streams' own bytes; for example 1020 kB written for
    // 1000 kB of streams is 2%.
    const double sum = static_cast<double>(videoSize_ + audioSize_ + extraSize_);
    LogFmt(llVerbose, "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n",
           videoSize_ / 1024.0, audioSize_ / 1024.0, extraSize_ / 1024.0,
           sum > 0 ? (size - sum) * 100.0 / sum : 0.0);
  }
}

}  // namespace vm
