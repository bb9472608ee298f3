// A task fitted to a size runs its passes as tasks of their own, built from its records, in
// its own thread: their progress, pictures and hooks are its own, their end is not.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/text_format.h"
#include "engine/transcode/custom_ffmpeg.h"
#include "engine/transcode/size_fit.h"

namespace vm {

// Hands a pass's events on as the fitted task's: the first pass fills the first half of the
// progress, the second pass the second half; a corrected second pass adds nothing, so the
// bar never goes back.
class TPassRelays : public TTaskRelays {
 public:
  TPassRelays(TCustomFFmpeg& owner, int stage) : owner_(owner), stage_(stage) {}

  void CustomHookRelay(TCustomFFmpeg*, THookInfo& info) override {
    if (TTaskRelays* r = owner_.relays_) r->CustomHookRelay(&owner_, info);
  }
  void PreviewRelay(TCustomFFmpeg*, const TBitmap& bitmap, int frameNumber, std::int64_t pts) override {
    if (TTaskRelays* r = owner_.relays_) r->PreviewRelay(&owner_, bitmap, frameNumber, pts);
  }
  void ProgressRelay(TCustomFFmpeg*, const TProgressInfo& info) override {
    TTaskRelays* r = owner_.relays_;
    if (!r || stage_ > 1) return;
    TProgressInfo shown = info;
    const std::int64_t total = info.TotalDuration;
    if (total > 0) {
      const std::int64_t done = std::clamp<std::int64_t>(info.CurrentDuration, 0, total);
      shown.CurrentDuration = (stage_ == 0 ? done : total + done) / 2;
    }
    if (stage_ == 0) shown.CurrentSize = 0;
    r->ProgressRelay(&owner_, shown);
  }
  void TerminateRelay(TCustomFFmpeg*) override {}

 private:
  TCustomFFmpeg& owner_;
  const int stage_;  // 0 first pass, 1 second pass, 2 a corrected second pass
};

void TCustomFFmpeg::SetSizeFit(std::unique_ptr<TSizeFit> fit) {
  sizeFit_ = std::move(fit);
}

std::string TCustomFFmpeg::VideoEncoderName() const {
  for (const TOutputFile& of : outputs_)
    for (const TPendingStream& p : of.streams)
      if (p.kind == AVMEDIA_TYPE_VIDEO && !p.copy && p.enc && p.enc->codec) return p.enc->codec->name;
  return {};
}

void TCustomFFmpeg::RunPass(TCustomFFmpeg& pass, int stage) {
  TPassRelays relays(*this, stage);
  pass.relays_ = &relays;
  pass.taskIndex_ = taskIndex_;
  pass.hookOn_ = hookOn_;
  pass.progressOn_ = progressOn_;
  pass.previewRelayOn_ = previewRelayOn_;
  pass.SetFlags(Flags());
  pass.previewerFactory_ = previewerFactory_;
  pass.reportInterval_ = reportInterval_.load();
  {
    // Started here rather than by Start, so that a stop asked for meanwhile is not lost.
    std::lock_guard lock(passLock_);
    if (stopRequested_) return;
    pass.claimed_ = true;
    pass.running_ = true;
    pass.paused_ = paused_.load();
    activePass_ = &pass;
  }
  pass.Run();
  {
    std::lock_guard lock(passLock_);
    activePass_ = nullptr;
  }
  pass.relays_ = nullptr;
  if (notice_.empty()) notice_ = pass.Notice();
  if (pass.Error()) Fail(pass.ErrorMessage());
}

void TCustomFFmpeg::RunFitted() {
  // The task's own opening only checked the records; each pass opens them afresh.
  const TSizeFit fit = *sizeFit_;
  CloseAll();
  TPassFolder folder;
  if (folder.Path().empty()) Fail("Cannot make a folder for the pass logs");
  const std::string prefix = (std::filesystem::path(folder.Path()) / "pass").string();
  auto make = [&](int pass, int rate, const std::string& output) {
    std::string error;
    std::unique_ptr<TCustomFFmpeg> task = fit.MakeTask({pass, rate, prefix, output}, error);
    if (!task) Fail(error);
    return task;
  };

  // The first pass's file is thrown away with the folder; named like the output, it is of
  // the output's kind.
  const std::string discarded = (std::filesystem::path(folder.Path()) /
                                 ("pass1-" + std::filesystem::path(fit.OutputName).filename().string()))
                                    .string();
  std::unique_ptr<TCustomFFmpeg> first = make(1, fit.VideoBitrate, discarded);
  RunPass(*first, 0);
  if (stopRequested_) return;
  double leastVideoBytes = 0;
  if (fit.Encoder == "mpeg4") {
    std::ifstream log(prefix + "-0.log", std::ios::binary);
    std::stringstream text;
    text << log.rdbuf();
    leastVideoBytes = Mpeg4LeastVideoBytes(text.str());
  }
  const double seconds = static_cast<double>(first->TotalDuration()) / 1000000;

  int rate = fit.VideoBitrate;
  int lastRate = 0;
  std::int64_t lastBytes = 0;
  for (int attempt = 0;; ++attempt) {
    if (leastVideoBytes > 0 && seconds > 0 && rate / 8.0 * seconds < leastVideoBytes * kMpeg4RateReserve) {
      std::error_code ec;
      std::filesystem::remove(fit.OutputName, ec);
      Fail(kTargetTooSmallForEncoderText);
    }
    std::unique_ptr<TCustomFFmpeg> second = make(2, rate, fit.OutputName);
    RunPass(*second, attempt == 0 ? 1 : 2);
    if (stopRequested_) return;
    std::error_code ec;
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(fit.OutputName, ec));
    if (ec) Fail(Format("Cannot read the size of %s", fit.OutputName.c_str()));
    LogFmt(llInfo, "pass 2 at %d bit/s: %lld of %lld bytes", rate, static_cast<long long>(bytes),
           static_cast<long long>(fit.TargetBytes));
    const bool over = bytes > fit.TargetBytes;
    const bool under = bytes < static_cast<std::int64_t>(fit.TargetBytes * kFitLowest);
    // A higher rate that hardly grew the file means the encoder has all the bits the
    // pictures can use: more passes would only cost time.
    const bool saturated = attempt > 0 && rate > lastRate && bytes < lastBytes + lastBytes / 20;
    lastRate = rate;
    lastBytes = bytes;
    if (!over && (!under || saturated || attempt >= kFitRetries)) {
      readEnd_ = second->ReadEnd();
      break;
    }
    if (attempt >= kFitRetries) {
      std::filesystem::remove(fit.OutputName, ec);
      Fail("The output does not fit into the target size");
    }
    rate = CorrectedVideoBitrate(rate, bytes, second->VideoBytes(), fit.TargetBytes);
  }
  finished_ = !stopRequested_;
}

}  // namespace vm
