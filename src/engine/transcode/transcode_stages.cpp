// The stages of a task's run: which outputs get encoding threads, how their work and
// packets are handed out, and the end of the stages with the run.
#include <time.h>

#include <algorithm>

#include "common/text_format.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {
namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

void TCustomFFmpeg::StartStages() {
  const TOptionState& o = options_.State();
  stageEncoders_.clear();
  std::vector<std::string> names;
  // Outputs whose limits the loop checks against what has been written, and the video
  // statistics that read the loop's counters, keep every step in the loop's thread.
  bool threaded = !joined_ && !o.LimitFilesize && o.VStatsFilename.empty();
  for (auto& ost : ost_) {
    const bool counted = ost->kind != AVMEDIA_TYPE_VIDEO || !ost->encoding;
    if (counted && ost->maxFrames != INT32_MAX) threaded = false;
    if (!ost->encoding || (ost->kind != AVMEDIA_TYPE_VIDEO && ost->kind != AVMEDIA_TYPE_AUDIO)) continue;
    if (std::find(stageEncoders_.begin(), stageEncoders_.end(), ost->enc.get()) != stageEncoders_.end())
      continue;
    stageEncoders_.push_back(ost->enc.get());
    names.push_back(
        Format("encode %s #%d:%d", ost->enc->codec ? ost->enc->codec->name : "?", ost->file, ost->index));
  }
  writtenBytes_ = OutputBytes();
  auto write = [this](int stream, AVPacket* pkt) {
    TOutputStream& ost = *ost_[stream];
    WriteFrame(ost, pkt);
    if (ost.file == 0) writtenBytes_ = OutputBytes();
  };
  TStageParking parking{&pauseLock_, &pauseChanged_, [this] { return paused_ && !stopRequested_; }};
  stagesStart_ = ClockMicroseconds();
  stagesStartCpu_ = ThreadCpuSeconds();
  stageTimes_.clear();
  pipeline_ = std::make_unique<TTranscodePipeline>(names, std::move(write), std::move(parking), threaded);
}

void TCustomFFmpeg::FinishStages() {
  if (!pipeline_) return;
  pipeline_->Finish();
  const double seconds = static_cast<double>(ClockMicroseconds() - stagesStart_) / AV_TIME_BASE;
  stageTimes_ = pipeline_->Times("read, decode, pictures", seconds, ThreadCpuSeconds() - stagesStartCpu_);
  pipeline_.reset();
}

void TCustomFFmpeg::EndStages() {
  pipeline_.reset();  // drops what waits and joins the stages
}

void TCustomFFmpeg::EncodeWork(TOutputStream& ost, TTranscodePipeline::TEncodeWork work) {
  const auto slot = std::find(stageEncoders_.begin(), stageEncoders_.end(), ost.enc.get());
  pipeline_->Encode(static_cast<int>(slot - stageEncoders_.begin()), std::move(work));
}

int TCustomFFmpeg::StreamNumber(const TOutputStream& ost) const {
  std::size_t stream = 0;
  while (stream < ost_.size() && ost_[stream].get() != &ost) ++stream;
  return static_cast<int>(stream);
}

void TCustomFFmpeg::HandOut(TOutputStream& ost, AVPacket* pkt) {
  TPacketPtr owned = NewPacket();
  if (!owned) Fail("Out of memory");
  lav::av_packet_move_ref(owned.get(), pkt);
  pipeline_->Write(StreamNumber(ost), std::move(owned));
}

std::int64_t TCustomFFmpeg::OutputBytes() const {
  if (outputs_.empty() || !outputs_[0].ctx || !outputs_[0].ctx->pb) return 0;
  AVIOContext* pb = outputs_[0].ctx->pb;
  std::int64_t size = lav::avio_size(pb);
  if (size < 0) size = lav::avio_seek(pb, 0, SEEK_CUR);
  return std::max<std::int64_t>(size, 0);
}

}  // namespace vm
