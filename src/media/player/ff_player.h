#pragma once
// TFFPlayer: plays one file into a drawing surface with sound, and reports the file's
// opening, the play position and the play state. Used from the main thread; positions and
// states come from playback threads through a 10-slot ring that keeps only the newest of
// each kind in a row, delivered in order by the event thread (on the main thread when
// TriggerEventInMainThread).
//
// Threads, all owned and joined here: the play thread (the event loop: shows pictures,
// closes playback on quit) and the event thread, one of each per opened file.
// Lock order: stateLock_ before the playback's own locks.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/bitmap.h"
#include "engine/ff_base_component.h"
#include "engine/picture/picture_converter.h"
#include "media/av_probe.h"
#include "media/player/player_events.h"
#include "media/player/player_output.h"
#include "media/player/player_surface.h"
#include "media/probe_types.h"

namespace vm {

class TPlayback;

enum TAudioDriver : int { adDefault, adDirectSound, adWaveOut };
enum TVideoDriver : int { vdDefault, vdDirectDraw, vdGDI };

using TFileOpenEvent = std::function<void(TFFBaseComponent* sender, std::int64_t duration, int frameWidth,
                                          int frameHeight, int& screenWidth, int& screenHeight)>;
using TPositionEvent = std::function<void(TFFBaseComponent* sender, std::int64_t pts)>;
using TPlayStateEvent = std::function<void(TFFBaseComponent* sender, TPlayState state)>;
using THookEvent = std::function<void(TFFBaseComponent* sender, TBitmap& bitmap, std::int64_t pts)>;

class TCustomPlayer : public TFFBaseComponent {
 public:
  TCustomPlayer();
  ~TCustomPlayer() override;
  TCustomPlayer(const TCustomPlayer&) = delete;
  TCustomPlayer& operator=(const TCustomPlayer&) = delete;

  static const char* Version() { return "2.2"; }

  bool LoadAVLib(const std::string& path);
  bool AVLibLoaded() const;

  // Plays the file into the surface (none: sound only), starting on the first picture
  // when paused. False with LastError set.
  bool Open(const std::string& fileName, TPlayerSurface* surface, bool paused);
  void Stop(bool wait);
  void Pause();
  void Resume();
  // Microseconds from the file's start, or a byte offset with sfByte.
  void Seek(TSeekFlags flags, std::int64_t position);
  // As Seek, after a seek still pending has been taken up (waiting at most 250 ms): the
  // place the user settled on is not lost to one asked for on the way.
  void SeekAfterPending(TSeekFlags flags, std::int64_t position);
  bool IsPaused() const;
  int VideoStreamIndex() const;
  int AudioStreamIndex() const;
  // The picture on screen as a 24-bit bitmap (owned here), and its time; empty and -1
  // without video.
  const TBitmap& CurrentFrame(std::int64_t& pts);

  const std::string& FileName() const { return fileName_; }
  const std::string& LastError() const { return lastError_; }
  std::int64_t Position() const { return position_; }
  TPlayState State() const { return state_; }
  TAVProbe& Probe() { return probe_; }
  // The surface's window changed size: the picture is fitted again (at once when paused).
  void SurfaceResized();
  // The surface's window needs painting.
  void SurfaceExposed();

  // Frames dropped so far and |audio clock - shown picture time| of the last picture
  // (seconds), for measurements; 0 when nothing plays.
  int DroppedPictures() const;
  double SyncDifference() const;
  std::int64_t ShownPictures() const;
  // Once the first picture after the last seek is on screen: its time (microseconds from
  // the file's start) and when it was shown (steady clock, microseconds).
  bool SeekShown(std::int64_t& pts, std::int64_t& shownAt) const;

  TFileOpenEvent OnFileOpen;
  // Set these two directly while nothing plays; a window that takes them over from another
  // while a file may play swaps them (the event thread reads them under the same lock).
  TPositionEvent OnPosition;
  TPlayStateEvent OnState;
  void SwapEventHandlers(TPositionEvent& position, TPlayStateEvent& state);
  THookEvent OnHook;  // runs on the video thread

  // Properties.
  void SetAspectRatio(float ratio);
  float AspectRatio() const { return output_.AspectRatio(); }
  TAudioDriver AudioDriver = adDefault;
  TVideoDriver VideoDriver = vdDefault;  // pictures go to the surface; kept for the settings
  void SetAudioVolume(int volume) { audioVolume_ = volume < 0 ? 0 : volume > 128 ? 128 : volume; }
  int AudioVolume() const { return audioVolume_; }
  void SetMute(bool mute) { mute_ = mute; }
  bool Mute() const { return mute_; }
  bool DisableAudio = false;
  bool DisableVideo = false;
  bool DisableDisplay = false;
  int FrameWidth = 0;
  int FrameHeight = 0;
  bool Hook = false;
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  bool TriggerEventInMainThread = true;

 private:
  class THost;
  enum TLoopKind { loopQuit, loopRefresh, loopResize, loopExpose, loopAspect };

  void PushLoop(TLoopKind kind);
  void PlayThread();
  void EventLoop();
  void EventThread();
  void CloseNow();
  void SetState(TPlayState state);
  void PositionUpdate();
  void PostEvent(const TPlayerEvent& event);
  void JoinThreads();
  void HookPicture(AVFrame& picture, std::int64_t pts);
  void StartSound();
  void StopSound();
  TPositionEvent PositionHandler() const;
  TPlayStateEvent StateHandler() const;

  std::string fileName_;
  std::string lastError_;
  std::atomic<std::int64_t> position_{-1};
  // Seeks asked for so far. A position raised before the last one is stale by the time it
  // arrives (it waited in the event queue) and is not told.
  std::atomic<int> seeksAsked_{0};
  std::atomic<TPlayState> state_{psStop};
  std::atomic<int> audioVolume_{128};
  std::atomic<bool> mute_{false};
  TPlayerSurface* surface_ = nullptr;
  bool soundStarted_ = false;

  std::unique_ptr<THost> host_;
  TPlayerOutput output_;
  TAVProbe probe_;

  // The playback as it is now (none when nothing is open).
  std::shared_ptr<TPlayback> Current() const;

  std::timed_mutex stateLock_;       // held through each step of the event loop and each close
  mutable std::mutex playbackLock_;  // guards playback_ (the pointer only)
  std::shared_ptr<TPlayback> playback_;

  std::mutex positionLock_;  // guards lastReported_ and reportedSerial_
  std::int64_t lastReported_ = AV_NOPTS_VALUE;
  int reportedSerial_ = 0;  // the seek the last reported position belongs to

  std::mutex loopLock_;  // guards loop_
  std::condition_variable loopReady_;
  std::deque<TLoopKind> loop_;

  mutable std::mutex handlerLock_;                // guards OnPosition and OnState
  std::atomic<std::thread::id> handlerThread_{};  // the thread running an event handler now

  TManualEvent playFinished_{true};
  std::atomic<bool> eventThreadDone_{true};
  TPlayerEventQueue events_;
  std::thread playThread_;   // started by Open, joined by Stop / the next Open
  std::thread eventThread_;  // likewise

  TBitmapConverter frameConverter_;  // CurrentFrame, main thread
  TBitmapConverter hookConverter_;   // video thread
  TBitmap currentFrame_;
};

class TFFPlayer : public TCustomPlayer {};

}  // namespace vm
