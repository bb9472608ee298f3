/*
 * Runs one playback at a time. Open starts sound and builds a TPlayback around the nested THost
 * adapter, then starts a play thread and an event thread. The play thread takes loop commands from
 * loop_ and runs each one under stateLock_. Playback callbacks come back through THost to report
 * positions, request redraws and feed the picture hook. Position, state and quit notices go
 * through events_ to the event thread, which runs the owner's handlers, either directly or on the
 * main thread. playback_ is swapped under playbackLock_ and read through Current, so each caller
 * holds its own reference while CloseNow clears the member.
 */
#include "media/player/ff_player.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "common/main_thread.h"
#include "common/text_format.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "engine/ffmpeg_logger.h"
#include "media/player/playback.h"

namespace vm {

// Each callback forwards to the player. Opened hands the demuxer's context to probe_, which
// describes it without owning it.
class TCustomPlayer::THost : public TPlaybackHost {
 public:
  explicit THost(TCustomPlayer& player) : player_(player) {}
  TFFBaseComponent* LogSender() override { return &player_; }
  void StoreError(const std::string& text) override { player_.lastError_ = text; }
  void Opened(AVFormatContext* context) override { player_.probe_.AttachContext(context); }
  void PositionUpdate() override { player_.PositionUpdate(); }
  void PushLoopQuit() override { player_.PushLoop(loopQuit); }
  void PushLoopRefresh() override { player_.PushLoop(loopRefresh); }
  void HookPicture(AVFrame& picture, std::int64_t pts) override { player_.HookPicture(picture, pts); }
  int AudioVolume() const override { return player_.audioVolume_; }
  bool Mute() const override { return player_.mute_; }

 private:
  TCustomPlayer& player_;
};

TCustomPlayer::TCustomPlayer() : host_(std::make_unique<THost>(*this)) {}

// The handlers are emptied before stopping. With no state handler, SetState(psStop) posts evQuit
// instead of an event, which still ends the event thread without calling into the owner.
TCustomPlayer::~TCustomPlayer() {
  TPositionEvent noPosition;
  TPlayStateEvent noState;
  SwapEventHandlers(noPosition, noState);
  OnHook = nullptr;
  Stop(true);
  JoinThreads();
}

bool TCustomPlayer::LoadAVLib(const std::string& path) {
  return vm::LoadAVLib(kPlayerLibs, path, lastError_);
}

bool TCustomPlayer::AVLibLoaded() const {
  return TFFmpegLoader::Instance().Loaded(kPlayerLibs);
}

std::shared_ptr<TPlayback> TCustomPlayer::Current() const {
  std::lock_guard<std::mutex> lock(playbackLock_);
  return playback_;
}

// A non-default AudioDriver sets SDL_AUDIODRIVER to the matching name from kDrivers before SDL
// audio starts.
void TCustomPlayer::StartSound() {
  static const char* const kDrivers[] = {"", "pulseaudio", "alsa"};
  if (AudioDriver != adDefault) ::setenv("SDL_AUDIODRIVER", kDrivers[AudioDriver], 1);
  // SDL would turn SIGTERM and SIGINT into quit events; the program has its own handlers.
  lav::SDL_setenv(SDL_HINT_NO_SIGNAL_HANDLERS, "1", 1);
  soundStarted_ = lav::SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // The dummy driver is tried only when no driver was forced in any way. The variable is removed
  // afterwards so that later starts try a real driver again.
  if (!soundStarted_ && AudioDriver == adDefault && !std::getenv("SDL_AUDIODRIVER")) {
    // A machine without a sound server still previews pictures, silently and in time.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    soundStarted_ = lav::SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    ::unsetenv("SDL_AUDIODRIVER");
  }
}

void TCustomPlayer::StopSound() {
  if (soundStarted_) lav::SDL_QuitSubSystem(SDL_INIT_AUDIO);
  soundStarted_ = false;
}

// Any previous playback is stopped and its threads are joined before sound starts. On a failed
// start the sound is stopped again, and playback_ stays empty.
bool TCustomPlayer::Open(const std::string& fileName, TPlayerSurface* surface, bool paused) {
  if (!AVLibLoaded()) {
    lastError_ = "libav or libsdl not loaded.";
    Log(this, llError, lastError_);
    return false;
  }
  Stop(true);
  JoinThreads();
  StartSound();
  if (!soundStarted_) {
    // The surface pointer is printed cast to unsigned.
    lastError_ = Format("Could not initialize SDL with ScreenHandle(%u): %s",
                        unsigned(reinterpret_cast<std::uintptr_t>(surface)), lav::SDL_GetError());
    Log(this, llError, lastError_);
    return false;
  }
  if (DisableDisplay) DisableVideo = true;
  {
    std::lock_guard<std::mutex> lock(loopLock_);
    loop_.clear();
  }
  events_.Clear();
  surface_ = surface;
  output_.SetSurface(surface);
  // Zero until OnFileOpen has had its chance to change ScreenWidth and ScreenHeight, which are
  // applied further down.
  output_.SetScreenSize(0, 0);
  TPlaybackOptions options;
  options.FileName = fileName;
  options.StartPaused = paused;
  options.DisableAudio = DisableAudio;
  options.DisableVideo = DisableVideo;
  options.FrameWidth = FrameWidth;
  options.FrameHeight = FrameHeight;
  // Before the threads start: the video thread uses the hook converter from its first picture.
  frameConverter_.Reset();
  hookConverter_.Reset();
  auto playback = std::make_shared<TPlayback>(*host_, output_, options);
  if (!playback->Start()) {
    playback.reset();
    StopSound();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(positionLock_);
    // With lastReported_ unset, the first position of the new file is always reported.
    lastReported_ = AV_NOPTS_VALUE;
  }
  position_ = -1;
  {
    std::lock_guard<std::mutex> lock(playbackLock_);
    playback_ = playback;
  }
  fileName_ = fileName;

  if (OnFileOpen) {
    // An image sequence reports a duration of 0.
    const std::int64_t duration = playback->ImageSequence() ? 0 : playback->Duration();
    // The lambda captures by reference. This holds because InvokeAndWait blocks until it has run.
    const auto call = [&] {
      OnFileOpen(this, duration, playback->FrameWidth(), playback->FrameHeight(), ScreenWidth, ScreenHeight);
    };
    if (TriggerEventInMainThread)
      MainThread().InvokeAndWait(call);
    else
      call();
  }
  // Left at 0, the surface's own size is used, and follows its window.
  output_.SetScreenSize(ScreenWidth, ScreenHeight);

  // Both flags are reset before the threads start, because Stop waits on playFinished_ and
  // JoinThreads polls eventThreadDone_.
  playFinished_.Reset();
  eventThreadDone_ = false;
  eventThread_ = std::thread([this] { EventThread(); });
  playThread_ = std::thread([this] { PlayThread(); });
  return true;
}

void TCustomPlayer::PushLoop(TLoopKind kind) {
  std::lock_guard<std::mutex> lock(loopLock_);
  loop_.push_back(kind);
  loopReady_.notify_one();
}

// The state is psPlay first and psStop last. playFinished_ is set only after psStop has been
// posted, so a Stop waiting on it sees the final state queued. An exception closes the playback
// under stateLock_.
void TCustomPlayer::PlayThread() {
  SetState(psPlay);
  try {
    EventLoop();
  } catch (const std::exception& e) {
    Log(this, llFatal, std::string("PlayThread Exception: ") + e.what());
    std::lock_guard<std::timed_mutex> lock(stateLock_);
    CloseNow();
  }
  SetState(psStop);
  playFinished_.Set();
  WakeMainThread();
}

void TCustomPlayer::EventLoop() {
  for (;;) {
    TLoopKind kind;
    {
      std::unique_lock<std::mutex> lock(loopLock_);
      // The loop lock is released before stateLock_ is taken, so PushLoop callers never wait for a
      // running command. The loop also ends when another thread has already closed the playback.
      loopReady_.wait(lock, [this] { return !loop_.empty(); });
      kind = loop_.front();
      loop_.pop_front();
    }
    std::lock_guard<std::timed_mutex> state(stateLock_);
    const std::shared_ptr<TPlayback> playback = Current();
    if (!playback) return;
    switch (kind) {
      case loopQuit:
        CloseNow();
        return;
      case loopRefresh:
        // A refresh the playback asked for is acknowledged with RefreshDone. Surface changes only
        // redraw.
        playback->RefreshVideo(true);
        playback->RefreshDone();
        break;
      case loopResize:
      case loopExpose:
      case loopAspect:
        playback->RefreshVideo(false);
        break;
    }
  }
}

// Swapping under playbackLock_ makes Current return null at once, and only the first caller gets
// the playback to close. The probe is closed first because it describes the playback's context
// without owning it.
void TCustomPlayer::CloseNow() {
  // stateLock_ held.
  std::shared_ptr<TPlayback> playback;
  {
    std::lock_guard<std::mutex> lock(playbackLock_);
    playback.swap(playback_);
  }
  if (!playback) return;
  probe_.Close();
  playback->Close();
  playback.reset();
  {
    std::lock_guard<std::mutex> lock(positionLock_);
    lastReported_ = AV_NOPTS_VALUE;
  }
  position_ = -1;
  output_.Clear();
  output_.SetSurface(nullptr);
  StopSound();
}

void TCustomPlayer::Stop(bool wait) {
  std::shared_ptr<TPlayback> playback = Current();
  if (!playback) {
    // The playback may have closed itself (at the end, or failing): its threads still end
    // here, unless this is one of their own handlers asking.
    if (wait && handlerThread_ != std::this_thread::get_id()) JoinThreads();
    return;
  }
  if (playback->Paused()) playback->TogglePause();
  PushLoop(loopQuit);
  if (!wait) return;
  playback.reset();
  const bool onMain = MainThread().IsMainThread();
  // Each round waits up to 100 ms for the play thread, pumping the main thread when on it so that
  // handlers invoked there can finish. After more than 10 rounds with the playback inside a read,
  // or after more than 20 rounds in any case, this thread closes the playback itself; otherwise it
  // queues another quit. Rounds that cannot get stateLock_ within 100 ms still count.
  for (int attempt = 1;; ++attempt) {
    if (playFinished_.WaitFor(100)) break;
    if (onMain) MainThread().Pump();
    std::shared_ptr<TPlayback> current = Current();
    if (!current) break;
    std::unique_lock<std::timed_mutex> state(stateLock_, std::chrono::milliseconds(100));
    if (!state.owns_lock()) continue;
    if ((attempt > 10 && current->InsideRead()) || attempt > 20) {
      current.reset();
      CloseNow();
      break;
    }
    PushLoop(loopQuit);
  }
  JoinThreads();
}

void TCustomPlayer::JoinThreads() {
  // The play thread ends once its playback is closed; a quit wakes it when it was closed
  // from here.
  if (playThread_.joinable()) {
    PushLoop(loopQuit);
    playThread_.join();
  }
  // The event thread may be blocked in InvokeAndWait on the main thread. When called there, the
  // loop polls every 1 ms and pumps until the thread reports done, and only then joins.
  if (eventThread_.joinable()) {
    const bool onMain = MainThread().IsMainThread();
    while (!eventThreadDone_) {
      if (onMain) MainThread().Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    eventThread_.join();
  }
}

void TCustomPlayer::Pause() {
  std::shared_ptr<TPlayback> playback = Current();
  if (!playback || playback->Paused()) return;
  playback->TogglePause();
  SetState(psPause);
}

void TCustomPlayer::Resume() {
  std::shared_ptr<TPlayback> playback = Current();
  if (!playback || !playback->Paused()) return;
  playback->TogglePause();
  SetState(psResume);
}

void TCustomPlayer::Seek(TSeekFlags flags, std::int64_t position) {
  std::shared_ptr<TPlayback> playback = Current();
  if (!playback) return;
  // A byte seek passes the position through. A time seek is clamped to the duration when known,
  // then shifted by the start time: a duration of 60 s, a start of 1.4 s and a position of 90 s
  // give 61.4 s. The last argument is 1 only for positions at or before 0.
  if (flags & sfByte) {
    playback->RequestSeek(flags, position, 0);
  } else {
    std::int64_t target = position;
    if (playback->Duration() >= 0 && playback->Duration() < target) target = playback->Duration();
    target += playback->StartTime();
    playback->RequestSeek(flags, target, position <= 0 ? 1 : 0);
  }
  // After the request: a position counted before it is stale, one counted after it waits
  // for the seek's picture.
  ++seeksAsked_;
}

void TCustomPlayer::SeekAfterPending(TSeekFlags flags, std::int64_t position) {
  std::shared_ptr<TPlayback> playback = Current();
  if (!playback) return;
  // Waits at most 250 ms for an earlier seek, then seeks whether or not it has finished.
  playback->SeekDone().WaitFor(250);
  Seek(flags, position);
}

// Reports paused when nothing is open.
bool TCustomPlayer::IsPaused() const {
  std::shared_ptr<TPlayback> playback = Current();
  return !playback || playback->Paused();
}

int TCustomPlayer::VideoStreamIndex() const {
  std::shared_ptr<TPlayback> playback = Current();
  return playback ? playback->VideoStream() : -1;
}

int TCustomPlayer::AudioStreamIndex() const {
  std::shared_ptr<TPlayback> playback = Current();
  return playback ? playback->AudioStream() : -1;
}

// With no video, pts is -1 and the bitmap is empty. Before any picture has been shown, the bitmap
// is sized but not filled. Otherwise the frame from ShownPicture is converted and freed here, and
// pts is in microseconds from the start time.
const TBitmap& TCustomPlayer::CurrentFrame(std::int64_t& pts) {
  pts = -1;
  std::shared_ptr<TPlayback> playback = Current();
  if (!playback || playback->VideoStream() < 0) {
    currentFrame_.SetSize(0, 0);
    return currentFrame_;
  }
  double seconds = 0;
  AVFrame* picture = playback->ShownPicture(seconds);
  if (!picture) {
    currentFrame_.SetSize(playback->FrameWidth(), playback->FrameHeight());
    return currentFrame_;
  }
  pts = std::llround(seconds * 1000000) - playback->StartTime();
  if (frameConverter_.FrameToBitmap(*picture))
    currentFrame_ = frameConverter_.Bitmap();
  else
    currentFrame_.SetSize(0, 0);
  lav::av_frame_free(&picture);
  return currentFrame_;
}

void TCustomPlayer::SurfaceResized() {
  if (Current()) PushLoop(loopResize);
}

void TCustomPlayer::SurfaceExposed() {
  if (Current()) PushLoop(loopExpose);
}

void TCustomPlayer::SetAspectRatio(float ratio) {
  // The same ratio queues nothing.
  if (ratio == output_.AspectRatio()) return;
  output_.SetAspectRatio(ratio);
  if (Current()) PushLoop(loopAspect);
}

int TCustomPlayer::DroppedPictures() const {
  std::shared_ptr<TPlayback> playback = Current();
  return playback ? playback->DroppedPictures() : 0;
}

double TCustomPlayer::SyncDifference() const {
  std::shared_ptr<TPlayback> playback = Current();
  return playback ? playback->LastSyncDifference() : 0;
}

std::int64_t TCustomPlayer::ShownPictures() const {
  std::shared_ptr<TPlayback> playback = Current();
  return playback ? playback->ShownCount() : 0;
}

// Swapped under handlerLock_, so the event thread reads a consistent copy. The caller gets the
// previous handlers back.
void TCustomPlayer::SwapEventHandlers(TPositionEvent& position, TPlayStateEvent& state) {
  std::lock_guard<std::mutex> lock(handlerLock_);
  std::swap(OnPosition, position);
  std::swap(OnState, state);
}

TPositionEvent TCustomPlayer::PositionHandler() const {
  std::lock_guard<std::mutex> lock(handlerLock_);
  return OnPosition;
}

TPlayStateEvent TCustomPlayer::StateHandler() const {
  std::lock_guard<std::mutex> lock(handlerLock_);
  return OnState;
}

bool TCustomPlayer::SeekShown(std::int64_t& pts, std::int64_t& shownAt) const {
  std::shared_ptr<TPlayback> playback = Current();
  double seconds = 0;
  if (!playback || !playback->FirstShownAfterSeek(seconds, shownAt)) return false;
  pts = std::llround(seconds * 1000000) - playback->StartTime();
  return true;
}

// A state is posted only when a handler exists. Without one, only psStop posts, as evQuit, so that
// the event thread still ends.
void TCustomPlayer::SetState(TPlayState state) {
  state_ = state;
  if (StateHandler())
    PostEvent({TPlayerEvent::evState, state, 0});
  else if (state == psStop)
    PostEvent({TPlayerEvent::evQuit, state, 0});
}

void TCustomPlayer::PostEvent(const TPlayerEvent& event) {
  events_.Post(event);
}

void TCustomPlayer::PositionUpdate() {
  // The seek count is read before anything else. A position computed before a later Seek carries
  // the older count, and the event thread drops it.
  const int seeks = seeksAsked_;
  std::shared_ptr<TPlayback> playback = Current();
  // A picture shown while a seek waits to be taken up is from before it.
  if (!playback || playback->ImageSequence() || playback->SeekPending()) return;
  std::int64_t pos;
  const std::int64_t start = playback->StartTime();
  const std::int64_t duration = playback->Duration();
  if (playback->VideoStream() >= 0) {
    pos = std::llround(playback->VideoClock() * 1000000) - start;
  } else if (playback->AudioStream() >= 0) {
    pos = std::llround(playback->AudioClock() * 1000000) - start;
    const std::int64_t audioDuration = playback->AudioDuration();
    // When the audio ends before the container does, the position jumps to the container's
    // duration.
    if (audioDuration > 0 && pos >= audioDuration && pos < duration) pos = duration;
  } else {
    return;
  }
  position_ = pos;
  {
    std::lock_guard<std::mutex> lock(positionLock_);
    if (duration > 0 && pos >= duration) {
      pos = duration;
      // Setting lastReported_ to 0 makes the clamped end count as a move of the whole duration, so
      // the end is reported once.
      if (lastReported_ != duration) lastReported_ = 0;
    }
    // Between seeks a picture's position only moves on: the video clock runs on between
    // pictures, and a late picture would step it back.
    const bool video = playback->VideoStream() >= 0;
    const int serial = video ? playback->ShownSerial() : 0;
    const bool first = lastReported_ == AV_NOPTS_VALUE;
    const bool eitherWay = !video || serial != reportedSerial_;
    // A report needs more than 10000 µs of movement. Within one video serial only forward moves
    // count; a new serial, or audio alone, counts movement either way.
    const std::int64_t moved = first ? 0 : eitherWay ? std::llabs(pos - lastReported_) : pos - lastReported_;
    if (first || moved > 10000) {
      lastReported_ = pos;
      reportedSerial_ = serial;
      if (PositionHandler()) PostEvent({TPlayerEvent::evPosition, psPlay, pos, seeks});
    }
  }
  // With video, the end is marked as reported, so psEnd is posted once. Audio-only playback is not
  // marked here.
  if (!playback->LiveCapture() && !playback->EndReported() && playback->AllQueuesDrained()) {
    if (playback->VideoStream() >= 0) playback->SetEndReported();
    SetState(psEnd);
  }
}

// evNone waits until the queue is not empty before the next take. The thread ends after evQuit or
// the psStop state event, then sets eventThreadDone_ and wakes the main thread for JoinThreads.
void TCustomPlayer::EventThread() {
  for (;;) {
    const TPlayerEvent event = events_.Take();
    bool last = false;
    std::function<void()> call;
    switch (event.Kind) {
      // The handlers are read where they run: the owner may swap them between two events.
      case TPlayerEvent::evPosition:
        call = [this, event] {
          // Drops a position computed before the latest Seek.
          if (event.Seeks != seeksAsked_) return;
          if (const TPositionEvent handler = PositionHandler()) handler(this, event.Position);
        };
        break;
      case TPlayerEvent::evState:
        call = [this, event] {
          if (const TPlayStateEvent handler = StateHandler()) handler(this, event.State);
        };
        last = event.State == psStop;
        break;
      case TPlayerEvent::evQuit:
        last = true;
        break;
      case TPlayerEvent::evNone:
        break;
    }
    if (call) {
      const auto run = [this, &call] {
        // Recorded while a handler runs, so that a Stop called from inside a handler does not join
        // its own thread.
        handlerThread_ = std::this_thread::get_id();
        call();
        handlerThread_ = std::thread::id();
      };
      if (TriggerEventInMainThread)
        MainThread().InvokeAndWait(run);
      else
        run();
    }
    if (last) break;
    if (event.Kind == TPlayerEvent::evNone) events_.WaitNotEmpty();
  }
  eventThreadDone_ = true;
  WakeMainThread();
}

// Runs only when Hook and OnHook are both set. The bitmap is handed to OnHook and then written
// back into the frame after av_frame_make_writable, so changes the handler makes reach the
// picture. If the handler throws, the error is logged and the frame is left as it was.
void TCustomPlayer::HookPicture(AVFrame& picture, std::int64_t pts) {
  if (!Hook || !OnHook) return;
  if (!hookConverter_.FrameToBitmap(picture)) {
    Log(this, llError, "Cannot initialize the toRGB conversion context");
    return;
  }
  try {
    OnHook(this, hookConverter_.Bitmap(), pts);
  } catch (const std::exception& e) {
    Log(this, llError, std::string("Error occurs OnHook: ") + e.what());
    return;
  }
  if (lav::av_frame_make_writable(&picture) < 0 ||
      !hookConverter_.BitmapToFrame(hookConverter_.Bitmap(), picture))
    Log(this, llError, "Cannot initialize the fromRGB conversion context");
}

}  // namespace vm
