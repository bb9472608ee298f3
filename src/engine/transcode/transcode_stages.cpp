// The stages of a task's run: which inputs get readers, which streams decode and work on
// their pictures on threads of their own, which outputs get encoding threads, how their work
// and packets are handed out, and the end of the stages with the run.
#include <time.h>

#include <algorithm>

#include "common/main_thread.h"
#include "common/text_format.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {
namespace {

// Packets waiting for a stream's decoder, and decoded pictures for the picture work: a few
// each, so the stages overlap without holding many pictures.
constexpr std::size_t kPacketsToDecode = 8;
constexpr std::size_t kPicturesAhead = 2;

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
    // Where the writing stands: asking the file system its size after every packet costs more
    // than many a packet.
    AVIOContext* pb = ost.file == 0 ? outputs_[0].ctx->pb : nullptr;
    if (pb) writtenBytes_ = std::max<std::int64_t>(lav::avio_seek(pb, 0, SEEK_CUR), writtenBytes_);
  };
  TStageParking parking{&pauseLock_, &pauseChanged_, [this] { return paused_ && !stopRequested_; }};
  std::vector<TReaderSpec> readers;
  std::vector<TWorkStageSpec> work;
  for (auto& ist : ist_) ist->decodeStage = ist->pictureStage = -1;
  readingClosed_ = false;
  if (threaded) {
    for (std::size_t file = 0; file < inputs_.size(); ++file) {
      AVFormatContext* ctx = inputs_[file].ctx.get();
      readers.push_back({Format("read #%d", static_cast<int>(file)),
                         [ctx](AVPacket* into) { return lav::av_read_frame(ctx, into); }});
    }
    // The pictures' events wait for the main thread: a run on it keeps them in its own thread.
    if (StreamStagesFit(o) && !MainThread().IsMainThread()) work = PlanStreamStages();
  }
  stagesStart_ = ClockMicroseconds();
  stagesStartCpu_ = ThreadCpuSeconds();
  stageTimes_.clear();
  pipeline_ = std::make_unique<TTranscodePipeline>(names, std::move(write), std::move(parking), threaded,
                                                   std::move(readers), work);
}

bool TCustomFFmpeg::StreamStagesFit(const TOptionState& o) const {
  if (inputs_.size() != 1 || o.InputSync) return false;
  // The loop mends jumps in such a file's times by the times the decoding reached.
  if ((inputs_[0].ctx->iformat->flags & AVFMT_TS_DISCONT) && !o.CopyTs) return false;
  int pictureStreams = 0;
  for (const auto& ost : ost_)
    if (ost->maxFrames != INT32_MAX) return false;
  for (const auto& ist : ist_)
    if (ist->decoding && ist->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ++pictureStreams;
  // Sound alone is quick to decode: the loop's own thread does it beside the encoder's.
  return pictureStreams == 1;
}

std::vector<TWorkStageSpec> TCustomFFmpeg::PlanStreamStages() {
  // Every decoding stage comes before the picture stages it hands to: they end in this order.
  std::vector<TWorkStageSpec> work;
  for (auto& ist : ist_) {
    const AVMediaType kind = ist->st->codecpar->codec_type;
    if (!ist->decoding || (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO)) continue;
    ist->decodeStage = static_cast<int>(work.size());
    work.push_back(
        {Format("decode #%d:%d %s", ist->file, ist->index, ist->decoder ? ist->decoder->name : "?"),
         kPacketsToDecode});
  }
  for (auto& ist : ist_) {
    if (ist->decodeStage < 0 || ist->st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    ist->pictureStage = static_cast<int>(work.size());
    work.push_back({Format("pictures #%d:%d", ist->file, ist->index), kPicturesAhead});
  }
  return work;
}

int TCustomFFmpeg::ReadPacket(int file, AVPacket* into) {
  if (pipeline_ && file < pipeline_->ReaderCount()) return pipeline_->Read(file, into);
  return lav::av_read_frame(inputs_[file].ctx.get(), into);
}

void TCustomFFmpeg::HandPacket(TInputStream& ist, AVPacket* pkt) {
  std::shared_ptr<AVPacket> packet(lav::av_packet_alloc(), TPacketFree{});
  if (!packet) Fail("Out of memory");
  lav::av_packet_move_ref(packet.get(), pkt);
  pipeline_->Hand(ist.decodeStage, [this, &ist, packet] { DecodePacket(ist, packet.get()); });
}

void TCustomFFmpeg::HandPicture(TInputStream& ist, AVFrame* frame) {
  std::shared_ptr<AVFrame> picture(lav::av_frame_alloc(), TFrameFree{});
  if (!picture) Fail("Out of memory");
  lav::av_frame_move_ref(picture.get(), frame);
  // The picture goes with the times its decoding gave it; the decoding goes on ahead.
  pipeline_->Hand(ist.pictureStage, [this, &ist, picture, pts = ist.pts, next = ist.nextPts] {
    ist.framePts = pts;
    ist.frameNextPts = next;
    HandleDecodedFrame(ist, picture.get());
  });
}

void TCustomFFmpeg::HandStreamEnd(TInputStream& ist) {
  pipeline_->Hand(ist.decodeStage, [this, &ist] {
    ProcessPacket(ist, nullptr);
    if (ist.pictureStage < 0) {
      DrainEncoders(ist);
      return;
    }
    pipeline_->Hand(ist.pictureStage, [this, &ist] { DrainEncoders(ist); });
  });
}

void TCustomFFmpeg::FinishStages() {
  if (!pipeline_) return;
  const bool reading = pipeline_->ReaderCount() > 0;
  readingClosed_ = true;
  pipeline_->Finish();
  readingClosed_ = false;
  const double seconds = static_cast<double>(ClockMicroseconds() - stagesStart_) / AV_TIME_BASE;
  stageTimes_ = pipeline_->Times(reading ? "loop" : "read, decode, pictures", seconds,
                                 ThreadCpuSeconds() - stagesStartCpu_);
  pipeline_.reset();
}

void TCustomFFmpeg::EndStages() {
  if (!pipeline_) return;
  // The stages may still hand work on through the pipeline: it goes only once they are joined.
  readingClosed_ = true;
  pipeline_->Abandon();
  readingClosed_ = false;
  pipeline_.reset();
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
