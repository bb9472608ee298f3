// Life of a task: creation and reset, start on a worker thread or in the caller's thread,
// stop, pause, and the end notification.
#include <chrono>
#include <cstdarg>

#include "common/main_thread.h"
#include "common/text_format.h"
#include "engine/ffmpeg_loader.h"
#include "engine/ffmpeg_logger.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {

std::int64_t ClockMicroseconds() {
  return lav::av_gettime_relative ? lav::av_gettime_relative()
                                  : std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
}

std::string AVErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  if (lav::av_strerror(code, text, sizeof text) < 0) return Format("error %d", code);
  return text;
}

TCustomFFmpeg::TCustomFFmpeg(int maxFiles) : maxFiles_(maxFiles), options_(this) {
  options_.SetHost(this);
  if (TFFmpegLoader::Instance().Loaded(kTranscoderLibs)) options_.Reset();
}

TCustomFFmpeg::~TCustomFFmpeg() {
  // A task being freed reports nothing more: one that never started just goes (its owner
  // may be freeing it because it could not be built), a running one is stopped and waited for.
  relays_ = nullptr;
  claimed_ = true;
  StopRequest(true);
  if (worker_.joinable()) worker_.join();
  if (terminator_.joinable()) terminator_.join();
  try {
    CloseAll();
  } catch (...) {
    // Nothing can be reported from a destructor.
  }
}

void TCustomFFmpeg::Reset() {
  CloseAll();
  options_.Reset();
  notice_.clear();
  totalDuration_ = -1;
  joinPart_ = 0;
  dupCount_ = dropCount_ = 0;
  decodedFrames_ = 0;
}

void TCustomFFmpeg::Fail(const std::string& message) const {
  throw FFmpegException(message);
}

void TCustomFFmpeg::LogFmt(TLogLevel level, const char* fmt, ...) const {
  va_list args;
  va_start(args, fmt);
  char buffer[2048];
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  TFFLogger::Instance().Log(const_cast<TCustomFFmpeg*>(this), level, buffer);
}

void TCustomFFmpeg::SetError(const std::string& message) {
  {
    std::lock_guard lock(errorLock_);
    errorMessage_ = message;
  }
  error_ = true;
  LogFmt(llQuiet, "%s", message.c_str());
}

std::string TCustomFFmpeg::ErrorMessage() const {
  std::lock_guard lock(errorLock_);
  return errorMessage_;
}

void TCustomFFmpeg::Start(bool threaded) {
  if (running_ || ended_ || claimed_.exchange(true)) return;
  const char* missing = outputs_.empty()  ? "At least one output file must be specified"
                        : inputs_.empty() ? "At least one input file must be specified"
                                          : nullptr;
  if (missing) {
    SetError(missing);
    RaiseEnd();
    return;
  }
  running_ = true;
  stopRequested_ = false;
  finished_ = false;
  ended_ = false;
  workerBusy_ = true;
  if (!threaded) {
    Run();
    return;
  }
  worker_ = std::thread([this] {
    ApplyThreadPriority(threadPriority_);
    Run();
  });
}

void TCustomFFmpeg::Run() {
  runThread_ = std::this_thread::get_id();
  workerBusy_ = true;
  finished_ = false;
  readEnd_ = -1;
  try {
    if (sizeFit_)
      RunFitted();
    else
      Transcode();
  } catch (const std::exception& e) {
    SetError(e.what());
  } catch (...) {
    SetError("Unknown error");
  }
  try {
    CloseAll();
  } catch (const std::exception& e) {
    SetError(e.what());
  }
  // The preview window goes with the run that showed it.
  previewer_.reset();
  ist_.clear();
  ost_.clear();
  packet_.reset();
  encPacket_.reset();
  filtered_.reset();
  RaiseEnd();
  runThread_ = std::thread::id{};
  workerBusy_ = false;
  WakeMainThread();
}

void TCustomFFmpeg::RaiseEnd() {
  running_ = false;
  ended_ = true;
  if (TTaskRelays* relays = relays_) relays->TerminateRelay(this);
}

void TCustomFFmpeg::RequestStop() {
  if (running_) {
    {
      std::lock_guard lock(passLock_);
      stopRequested_ = true;
      if (activePass_) activePass_->RequestStop();
    }
    ResumeWork();
    return;
  }
  if (ended_ || claimed_.exchange(true)) return;
  // Never started: it still ends through its notification, from a thread of its own.
  terminatorBusy_ = true;
  if (terminator_.joinable()) terminator_.join();
  terminator_ = std::thread([this] {
    RaiseEnd();
    terminatorBusy_ = false;
    WakeMainThread();
  });
}

void TCustomFFmpeg::WaitStopped() {
  // A handler of this very task (on its run's thread or one of its stages) asking to stop
  // cannot wait for itself.
  const std::thread::id run = runThread_.load();
  if (run == std::this_thread::get_id() || (run != std::thread::id{} && StageOwnerThread() == run)) return;
  auto done = [this] { return !workerBusy_ && !terminatorBusy_; };
  if (done()) return;
  if (MainThread().IsMainThread()) {
    MainThread().PumpUntil(done);
  } else {
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TCustomFFmpeg::StopRequest(bool wait) {
  RequestStop();
  if (wait) WaitStopped();
}

void TCustomFFmpeg::Suspend() {
  if (!running_) return;
  std::lock_guard lock(passLock_);
  paused_ = true;
  if (activePass_) activePass_->Suspend();
}

void TCustomFFmpeg::ResumeWork() {
  {
    std::lock_guard lock(pauseLock_);
    paused_ = false;
  }
  pauseChanged_.notify_all();
  std::lock_guard lock(passLock_);
  if (activePass_) activePass_->ResumeWork();
}

void TCustomFFmpeg::WaitWhilePaused() {
  std::unique_lock lock(pauseLock_);
  pauseChanged_.wait(lock, [this] { return !paused_ || stopRequested_; });
}

}  // namespace vm
