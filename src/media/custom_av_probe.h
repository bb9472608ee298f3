#pragma once
// The media probe: opens one file (or adopts a context opened elsewhere) and answers
// questions about its container and streams. Used from one thread at a time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/av_headers.h"
#include "engine/ff_base_component.h"
#include "engine/ffmpeg_logger.h"
#include "media/probe_types.h"

namespace vm {

class TCustomAVProbe : public TFFBaseComponent {
 public:
  TCustomAVProbe();
  ~TCustomAVProbe() override;
  TCustomAVProbe(const TCustomAVProbe&) = delete;
  TCustomAVProbe& operator=(const TCustomAVProbe&) = delete;

  // Loads avcodec, avformat, avutil, swscale and the C runtime from the folder.
  bool LoadAVLib(const std::string& path);
  bool AVLibLoaded() const;

  // formatName forces the input format; empty detects it.
  bool Open(const std::string& fileName, const std::string& formatName = "");
  // Closes what is open, then describes a context opened elsewhere without owning it.
  // False (and closed) when the codec libraries are not loaded.
  virtual bool AttachContext(AVFormatContext* context);
  virtual void Close();

  void GetFileStreamInfo(TFileStreamInfo& info);
  void GetAudioStreamInfo(int index, TAudioStreamInfo& info);
  void GetAudioStreamInfo(TAudioStreamInfo& info) { GetAudioStreamInfo(-1, info); }
  void GetVideoStreamInfo(int index, TVideoStreamInfo& info);
  void GetVideoStreamInfo(TVideoStreamInfo& info) { GetVideoStreamInfo(-1, info); }
  std::string GetInfoText();

  // Interrupts a blocking open or read from another thread; the call fails, and reads fail
  // until the next Open.
  void Abort() { aborted_ = true; }

  AVFormatContext* FormatContext() const { return formatContext_; }
  bool OwnsContext() const { return ownsContext_; }
  const std::string& LastError() const { return lastError_; }
  const std::string& ForcedFormat() const { return forcedFormat_; }
  std::int64_t FileSize() const { return fileSize_; }
  int StreamCount() const { return streamCount_; }
  int ProgramCount() const { return programCount_; }
  int AudioStreamCount() const { return audioStreamCount_; }
  int VideoStreamCount() const { return videoStreamCount_; }
  int SubtitleStreamCount() const { return subtitleStreamCount_; }
  int FirstAudioStream() const { return firstAudioStream_; }
  int FirstVideoStream() const { return firstVideoStream_; }
  int FirstSubtitleStream() const { return firstSubtitleStream_; }

 protected:
  virtual void RecalculateCounts();
  // Writes to the shared log with this probe as sender and keeps the text as LastError.
  void Message(TLogLevel level, const std::string& text);
  void Store(const std::string& text) { lastError_ = text; }
  // The library check; false with LastError set to the first library missing.
  bool LibrariesReady();
  // Arms the interrupt for one blocking library call.
  void StartBlockingCall();

 private:
  struct InputClose {
    void operator()(AVFormatContext* context) const;
  };
  static int InterruptCallback(void* opaque);

  std::unique_ptr<AVFormatContext, InputClose> ownedContext_;
  AVFormatContext* formatContext_ = nullptr;  // ownedContext_ or the attached one
  bool ownsContext_ = false;
  std::string lastError_;
  std::string forcedFormat_;
  std::int64_t fileSize_ = -1;
  int streamCount_ = -1;
  int programCount_ = -1;
  int audioStreamCount_ = -1;
  int videoStreamCount_ = -1;
  int subtitleStreamCount_ = -1;
  int firstAudioStream_ = -1;
  int firstVideoStream_ = -1;
  int firstSubtitleStream_ = -1;

  std::atomic<bool> aborted_{false};       // set by Abort from any thread
  std::atomic<std::int64_t> deadline_{0};  // av_gettime_relative() limit of the current call
};

}  // namespace vm
