#pragma once
// One file being played: the reading thread fills three packet queues, the video thread
// decodes into a two-picture queue, the subtitle thread into a four-entry queue, SDL's
// audio thread decodes sound through the callback, and the owner's play thread shows
// pictures at their time (RefreshVideo). Audio is the master clock.
//
// Lock order: pictureLock_ before subtitleLock_; queue locks are taken alone.
#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/av_headers.h"
#include "engine/ff_base_component.h"
#include "media/player/packet_queue.h"
#include "media/player/player_events.h"
#include "media/player/player_output.h"
#include "media/probe_types.h"

namespace vm {

// What the playback asks of its owner (the player component).
class TPlaybackHost {
 public:
  virtual ~TPlaybackHost() = default;
  virtual TFFBaseComponent* LogSender() = 0;
  virtual void StoreError(const std::string& text) = 0;
  // The file is open; called on the reading thread while the opener still waits.
  virtual void Opened(AVFormatContext* context) = 0;
  virtual void PositionUpdate() = 0;
  virtual void PushLoopQuit() = 0;
  virtual void PushLoopRefresh() = 0;
  // The picture may be drawn on (the hook); false leaves it as it was.
  virtual void HookPicture(AVFrame& picture, std::int64_t ptsUs) = 0;
  virtual int AudioVolume() const = 0;
  virtual bool Mute() const = 0;
};

struct TPlaybackOptions {
  std::string FileName;
  bool StartPaused = false;
  bool DisableAudio = false;
  bool DisableVideo = false;
  int FrameWidth = 0;  // raw inputs only
  int FrameHeight = 0;
};

class TPlayback {
 public:
  TPlayback(TPlaybackHost& host, TPlayerOutput& output, TPlaybackOptions options);
  ~TPlayback();  // Close()
  TPlayback(const TPlayback&) = delete;
  TPlayback& operator=(const TPlayback&) = delete;

  // Starts the reading thread and waits until the file is open (pumping the main thread's
  // hand-overs when called there). False: the reason went to the host's StoreError.
  bool Start();
  // Aborts and joins every thread; frees the pictures. Safe to call twice.
  void Close();

  void RequestSeek(unsigned flags, std::int64_t target, std::int64_t step);
  void TogglePause();
  bool Paused() const { return paused_; }
  bool SeekPending() const { return seekRequest_; }

  double MasterClock() const;
  double VideoClock() const;
  double AudioClock() const;

  // Play thread: shows the picture that is due (fromTimer) or the current one again.
  void RefreshVideo(bool fromTimer);
  void RefreshDone() { refreshPending_ = false; }

  // Facts of the open file (fixed once Start succeeded).
  AVFormatContext* FormatContext() const { return format_; }
  int VideoStream() const { return videoIndex_; }
  int AudioStream() const { return audioIndex_; }
  int SubtitleStream() const { return subtitleIndex_; }
  std::int64_t StartTime() const { return startTime_; }
  std::int64_t Duration() const { return duration_; }
  std::int64_t AudioDuration() const { return audioDuration_; }
  bool ImageSequence() const { return imageSequence_; }
  bool LiveCapture() const { return liveCapture_; }
  int FrameWidth() const { return frameWidth_; }  // the video stream's, -1 without one
  int FrameHeight() const { return frameHeight_; }
  bool InsideRead() const { return insideRead_; }
  bool AllQueuesDrained() const { return allDrained_; }
  bool EndReported() const { return endReported_; }
  int ShownSerial() const { return shownSerial_; }  // the seek the picture on screen follows
  void SetEndReported() { endReported_ = true; }
  TManualEvent& SeekDone() { return seekDone_; }
  TManualEvent& PictureReady() { return pictureReady_; }
  // The picture on screen (a new reference, nullptr when none) and its time in seconds.
  AVFrame* ShownPicture(double& pts) const;
  // Frames dropped by the display step and the skip factor, and |audio - picture| of the
  // last shown picture, for measurements.
  int DroppedPictures() const { return dropped_; }
  double LastSyncDifference() const { return lastSyncDiff_; }
  std::int64_t ShownCount() const { return shownCount_; }
  // Once the first picture after the last seek (or the opening) is on screen: its time in
  // seconds and when it went there (steady clock, microseconds).
  bool FirstShownAfterSeek(double& pts, std::int64_t& shownAt) const;

 private:
  struct TPicture {
    AVFrame* frame = nullptr;  // owned reference
    double pts = 0;            // seconds
    double target = 0;         // wall clock seconds
    std::int64_t pos = -1;
    int serial = 0;  // the seek it was decoded after
  };
  struct TQueuedSubtitle {
    AVSubtitle sub{};
    double pts = 0;
    bool filled = false;
  };
  struct TDecoderFree {
    void operator()(AVCodecContext* c) const;
  };
  using TDecoderPtr = std::unique_ptr<AVCodecContext, TDecoderFree>;

  static int Interrupt(void* opaque);
  static void AudioCallbackEntry(void* opaque, Uint8* stream, int len);

  void ReadThread();
  bool OpenInput();
  void ChooseStreams(int& video, int& audio, int& subtitle);
  bool OpenStream(int index);
  void CloseStream(int index);
  void ReadLoop();
  void DoSeek();
  void CleanUp(bool failed);
  bool QueuesFull() const;

  void VideoThread();
  // 1 a picture in frame, 0 none yet, -1 aborted.
  int GetVideoFrame(AVFrame* frame);
  bool BuildGraph(const AVFrame& frame);
  int OutputPicture(AVFrame* picture, double pts, bool known, std::int64_t pos);
  // An exact seek's picture before the target: kept aside (the frame is emptied), true.
  bool SkippedBeforeTarget(AVFrame* frame);
  void EndSkipping();
  double FrameDuration() const;
  double TargetTime(double pts);

  void SubtitleThread();

  void AudioCallback(Uint8* stream, int len);
  int DecodeAudioFrame();
  bool WaitsForPicture();

  void Draw();
  int WaveformStart();
  void DropHeadPicture();

  TPlaybackHost& host_;
  TPlayerOutput& output_;
  const TPlaybackOptions options_;

  // Set once by the reading thread before ready_ becomes 1; read-only afterwards.
  AVFormatContext* format_ = nullptr;
  std::int64_t startTime_ = 0;
  std::int64_t duration_ = -1;
  std::int64_t audioDuration_ = -1;
  bool imageSequence_ = false;
  bool liveCapture_ = false;
  int videoIndex_ = -1, audioIndex_ = -1, subtitleIndex_ = -1;
  TDecoderPtr videoDecoder_, audioDecoder_, subtitleDecoder_;
  int rotation_ = 0;
  int frameWidth_ = -1, frameHeight_ = -1;
  AVRational videoFrameRate_{0, 1};

  std::thread readThread_;  // started by Start, joined by Close
  std::mutex readEndLock_;  // guards readEnded_
  std::condition_variable readEnd_;
  bool readEnded_ = false;
  std::thread videoThread_;     // started and joined by the reading thread
  std::thread subtitleThread_;  // started and joined by the reading thread
  std::thread refreshThread_;   // started by Start, joined by Close
  void RefreshThread();

  std::atomic<bool> abort_{false};
  std::atomic<int> ready_{0};  // 0 opening, 1 open, -1 failed
  std::atomic<bool> paused_{false};
  bool lastPaused_ = false;  // reading thread only
  int readPauseResult_ = 0;  // reading thread only
  std::atomic<bool> seekRequest_{false};
  std::atomic<unsigned> seekFlags_{0};
  std::atomic<std::int64_t> seekTarget_{0}, seekStep_{0};
  std::atomic<bool> seekExact_{false};
  // Seconds (stream time) before which the decoders drop what they decode after the last
  // seek; NaN when the seek keeps the key frame it landed on.
  std::atomic<double> exactTarget_{std::nan("")};
  std::atomic<bool> insideRead_{false};
  bool readErrorReported_ = false;  // reading thread only
  std::atomic<bool> endOfInput_{false};
  std::atomic<bool> allDrained_{false};
  std::atomic<bool> endReported_{false};
  std::atomic<bool> pausedAtSeek_{false};
  std::atomic<int> firstPictures_{0};
  std::atomic<bool> refreshPending_{false};
  std::atomic<int> seekSerial_{0};       // raised by the reading thread at each seek
  std::atomic<int> showWhilePaused_{0};  // pictures the display shows although paused

  TManualEvent seekDone_{true};
  TManualEvent pictureReady_{true};

  TPacketQueue videoQueue_, audioQueue_, subtitleQueue_;

  // Picture queue.
  mutable std::mutex pictureLock_;  // guards pictures_, pictureRead_, pictureWrite_, pictureSize_, shown_*
  std::condition_variable pictureCond_;
  std::array<TPicture, 2> pictures_{};
  int pictureRead_ = 0, pictureWrite_ = 0, pictureSize_ = 0;
  AVFrame* shown_ = nullptr;  // reference to the picture on screen
  double shownPts_ = 0;
  double firstShownPts_ = 0;       // the first picture shown after the last seek
  std::int64_t firstShownAt_ = 0;  // steady clock, microseconds
  std::atomic<int> shownSerial_{-1};

  // Subtitle queue.
  std::mutex subtitleLock_;  // guards subtitles_, subtitleRead_, subtitleWrite_, subtitleSize_
  std::condition_variable subtitleCond_;
  std::array<TQueuedSubtitle, 4> subtitles_{};
  int subtitleRead_ = 0, subtitleWrite_ = 0, subtitleSize_ = 0;

  // Video timing (video thread writes the clock; the play thread the rest).
  std::atomic<double> frameTimer_{0};
  double frameLastPts_ = std::nan("");  // video thread, under pictureLock_; NaN after a seek
  double frameLastDelay_ = 0;           // video thread, under pictureLock_
  std::atomic<double> videoClock_{0};
  std::atomic<double> currentPts_{0};
  std::atomic<double> currentPtsDrift_{0};
  std::atomic<double> skipFactor_{1};
  double skipCount_ = 0;            // video thread only
  int decodeSerial_ = 0;            // video thread only
  AVFilterGraph* graph_ = nullptr;  // video thread only, with the two below
  AVFilterContext* graphSource_ = nullptr;
  AVFilterContext* graphSink_ = nullptr;
  int graphWidth_ = 0, graphHeight_ = 0, graphFormat_ = -1;
  bool draining_ = false;                  // video thread: the decoder was told the input ended
  double videoSkipBefore_ = std::nan("");  // video thread: exactTarget_ of the seek being decoded
  AVFrame* heldPicture_ = nullptr;         // video thread: the last one skipped, shown if none follows
  std::atomic<bool> videoEnded_{false};    // the video thread is gone: no picture will come

  // Audio (SDL's audio thread, apart from the atomics others read).
  SDL_AudioDeviceID audioDevice_ = 0;
  int audioRate_ = 0, audioChannels_ = 0;
  std::vector<std::uint8_t> audioBuffer_;
  std::atomic<int> audioBufferSize_{0}, audioBufferIndex_{0};
  std::atomic<double> audioClock_{0};
  std::atomic<std::int64_t> lastCallbackUs_{0};
  int deviceBufferBytes_ = 0;              // set before the device starts
  mutable std::mutex audioClockLock_;      // guards heardClock_, heardAt_
  double heardClock_ = 0;                  // audio clock of the sound heard at heardAt_
  std::int64_t heardAt_ = 0;               // av_gettime_relative() of the last callback, 0 before it
  double audioSkipBefore_ = std::nan("");  // audio thread: exactTarget_ of the seek being decoded
  std::int64_t audioWaitSince_ = 0;        // audio thread: av_gettime_relative() the wait began
  AVFrame* audioFrame_ = nullptr;
  AVPacket* audioPacket_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resamplerFormat_ = -1, resamplerRate_ = 0;
  AVChannelLayout resamplerLayout_{};
  // Sound for the waveform: interleaved samples, written by the audio thread.
  std::vector<std::int16_t> sampleRing_;
  std::atomic<int> sampleRingIndex_{0};
  int lastWaveStart_ = 0;  // play thread only

  std::atomic<int> dropped_{0};
  std::atomic<double> lastSyncDiff_{0};
  std::atomic<std::int64_t> shownCount_{0};
};

}  // namespace vm
