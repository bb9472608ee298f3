#pragma once
// One conversion task: its inputs and outputs, its option state, the set-up that binds
// and opens the codecs, the packet loop, and its worker thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ff_base_component.h"
#include "engine/ffmpeg_logger.h"
#include "engine/options/ffmpeg_options.h"
#include "engine/picture/picture_converter.h"
#include "engine/transcode/deinterlacer.h"
#include "engine/transcode/size_fit.h"
#include "engine/transcode/task_previewer.h"
#include "engine/transcode/thread_priority.h"
#include "engine/transcode/transcode_pipeline.h"
#include "engine/transcode/transcode_records.h"
#include "engine/transcode/transcode_streams.h"
#include "engine/transcode/video_hook.h"

namespace vm {

class TCustomFFmpeg;
class TPassRelays;

// A packet the decoder refused; the loop logs it and goes on.
struct TDecodeError {};

// Where a task reports to: the transcoder's four relays, in this order.
class TTaskRelays {
 public:
  virtual ~TTaskRelays() = default;
  virtual void CustomHookRelay(TCustomFFmpeg* task, THookInfo& info) = 0;
  virtual void PreviewRelay(TCustomFFmpeg* task, const TBitmap& bitmap, int frameNumber,
                            std::int64_t pts) = 0;
  virtual void ProgressRelay(TCustomFFmpeg* task, const TProgressInfo& info) = 0;
  virtual void TerminateRelay(TCustomFFmpeg* task) = 0;
};

// Preview flags of a task; read and changed under PreviewFlagLock().
enum : std::uint8_t { kFlagPreview = 1, kFlagPreviewBitmap = 2 };
std::mutex& PreviewFlagLock();

class TCustomFFmpeg : public TFFBaseComponent, public TOptionHost {
 public:
  explicit TCustomFFmpeg(int maxFiles = 20);
  ~TCustomFFmpeg() override;
  TCustomFFmpeg(const TCustomFFmpeg&) = delete;
  TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

  // Closes everything and restores the default option state.
  void Reset();
  TFFmpegOptions& Options() { return options_; }
  // Applies one named option (raises FFmpegException on a bad value).
  void SetOption(const std::string& name, const std::string& value) { options_.SetOption(name, value); }

  // False (or -1) with LastErrorText() set; never raise.
  bool OpenInput(const std::string& fileName);
  int OpenOutput(const std::string& fileName, bool join);
  const std::string& LastErrorText() const { return lastError_; }
  // What the user should know of the outputs beside success (tracks they cannot hold).
  const std::string& Notice() const { return notice_; }

  int InputCount() const { return static_cast<int>(inputs_.size()); }
  int OutputCount() const { return static_cast<int>(outputs_.size()); }
  int MaxFiles() const { return maxFiles_; }
  bool Joined() const { return joined_; }
  std::int64_t TotalDuration() const { return totalDuration_; }
  const std::string& OutputFileName(int index) const { return outputs_.at(index).fileName; }
  const std::string& InputFileName(int index) const { return inputs_.at(index).fileName; }
  // The encoder of the first encoded video stream of the outputs opened so far; empty: none.
  std::string VideoEncoderName() const;
  // Video bytes the last run encoded.
  std::int64_t VideoBytes() const { return videoSize_; }
  // Fits the output to a size in passes (size_fit.h); set before the start.
  void SetSizeFit(std::unique_ptr<TSizeFit> fit);

  void SetRelays(TTaskRelays* relays) { relays_ = relays; }
  void SetHookRelay(bool on) { hookOn_ = on; }
  void SetProgressRelay(bool on) { progressOn_ = on; }
  void SetPreviewRelay(bool on) { previewRelayOn_ = on; }
  void SetFlags(std::uint8_t flags);  // takes the flag lock
  // Sets and clears bits in one step under the flag lock, so a bit that the task's thread
  // changes at the same time is not lost.
  void ChangeFlags(std::uint8_t set, std::uint8_t clear);
  std::uint8_t Flags() const;
  // Makes the window of the Preview route; without one the route is not available.
  void SetPreviewerFactory(TPreviewerFactory factory) { previewerFactory_ = std::move(factory); }
  void SetTaskIndex(int index) { taskIndex_ = index; }
  int TaskIndex() const { return taskIndex_; }
  void SetReportInterval(std::int64_t microseconds) { reportInterval_ = microseconds; }
  // Priority of the worker thread of a threaded start.
  void SetThreadPriority(TThreadPriority priority) { threadPriority_ = priority; }

  // Run control. Start runs the task now (not threaded) or on its own worker thread.
  void Start(bool threaded);
  void StopRequest(bool wait);
  // The two halves of StopRequest: ask (never blocks) and wait for the end.
  void RequestStop();
  void WaitStopped();
  void Suspend();
  void ResumeWork();
  bool Running() const { return running_; }
  bool Ended() const { return ended_; }
  bool Finished() const { return finished_; }
  // How far the last run read the kept sound and pictures, µs from the output's start; -1 unknown.
  std::int64_t ReadEnd() const { return readEnd_; }
  bool Error() const { return error_; }
  std::string ErrorMessage() const;
  bool Suspended() const { return paused_; }

  // Counters of the last run.
  int DupFrames() const { return dupCount_; }
  int DropFrames() const { return dropCount_; }
  // What each stage of the last run did (the loop first, then the readers, the decoding and
  // picture stages, the encoders and the writer).
  const std::vector<TStageTime>& StageTimes() const { return stageTimes_; }

  // TOptionHost
  bool AddStreamToLastOutput(AVMediaType kind) override;
  int AddVideoHook(const std::vector<std::string>& words) override;
  std::vector<AVRational> InputVideoFrameRates() const override;
  void SetTotalDuration(std::int64_t microseconds) override { totalDuration_ = microseconds; }

 private:
  friend class TTranscodeLoop;
  friend class TPassRelays;
  // Opening (input_open.cpp, output_open.cpp)
  void AddVideoStream(TOutputFile& of);
  void AddAudioStream(TOutputFile& of);
  // One audio stream, or one per source track when all are asked for.
  void AddAudioTracks(TOutputFile& of);
  void AddSubtitleStream(TOutputFile& of);
  // Each subtitle track of the sources the output can hold, the others told in the notice
  // (kept_stream_setup.cpp).
  void AddKeptSubtitles(TOutputFile& of);
  // An audio output keeps the source's cover picture where its format stores one.
  void AddCover(TOutputFile& of);
  void AddNotice(const std::string& text);
  TPendingStream& NewStream(TOutputFile& of, AVMediaType kind);
  // The encoder named for the stream (or the container's default) with the task's settings.
  std::shared_ptr<TEncoder> NewEncoder(TOutputFile& of, TPendingStream& p, TMediaKind kind,
                                       const std::string& codecName, std::uint32_t& tag);
  // Set-up and closing (transcode_setup.cpp)
  void TranscodeSetup();
  void BindStreams();
  void SetupCopy(TOutputStream& ost);
  void SetupVideoEncoder(TOutputStream& ost);
  void SetupAudioEncoder(TOutputStream& ost);
  void BuildFilterGraph(TOutputStream& ost);
  // Colour tags, deinterlacing and tone mapping of a video output (before its scaler is made).
  void PlanPictures(TOutputStream& ost, int inWidth, int inHeight);
  void SetupTwoPass(TOutputStream& ost, int number);
  void OpenEncoders();
  void OpenDecoders();
  void OpenDecoder(TInputStream& ist);
  void PrepareSubtitleEncoder(TOutputStream& ost);
  void CopyChaptersAndMetadata();
  void WriteHeaders();
  void CloseCodecs();
  void CloseAll();
  // The run (transcode_loop.cpp)
  void Run();
  void Transcode();
  // A size-fitted run: its passes, each a task of its own (size_fit_run.cpp).
  void RunFitted();
  void RunPass(TCustomFFmpeg& pass, int stage);
  int ChooseInput();
  bool HandleEndOfFile(int file);
  // ProcessPacket, with a packet the decoder refuses logged and skipped.
  void DecodePacket(TInputStream& ist, AVPacket* pkt);
  void ProcessPacket(TInputStream& ist, AVPacket* pkt);
  void HandleDecodedFrame(TInputStream& ist, AVFrame* frame);
  // Where the output starts on the loop's clock, or INT64_MIN when nothing is cut.
  std::int64_t CutBefore(const TInputStream& ist) const;
  void FilteredOut(TOutputStream& ost, TInputStream& ist);
  void CopyPacket(TOutputStream& ost, TInputStream& ist, const AVPacket* pkt);
  void DrainEncoders(TInputStream& ist);
  void RaiseEnd();
  void WaitWhilePaused();
  void SetError(const std::string& message);
  // Output (audio_out.cpp, video_out.cpp, packet_writer.cpp)
  void AudioOut(TOutputStream& ost, TInputStream& ist, AVFrame* frame);
  void FlushAudio(TOutputStream& ost);
  void EncodeAudioFrame(TOutputStream& ost, AVFrame* frame);  // null: the end of the stream
  void VideoOut(TOutputStream& ost, TInputStream& ist, AVFrame* frame);
  void EncodeVideoFrame(TOutputStream& ost, AVFrame* picture, std::int64_t tick, std::int64_t duration);
  // Picture pacing: the output clock chosen at set-up, pictures held until the next one's
  // time is known, and the last one placed for as long as it lasts.
  void SetupPicturePacing(TOutputStream& ost);
  void PaceVideoFrame(TOutputStream& ost, AVFrame* picture, double start, double length);
  void PlaceHeldPicture(TOutputStream& ost, double next);
  void FinishPictures(TOutputStream& ost);
  std::int64_t ReachedEnd(const TOptionState& o) const;
  void SendPicture(TOutputStream& ost, AVFrame* picture, std::int64_t tick, std::int64_t duration);
  void SubtitleOut(TOutputStream& ost, TInputStream& ist, AVSubtitle& sub);
  void ReceivePackets(TOutputStream& ost, const char* failure, TPacketSink& out);
  void WriteFrame(TOutputStream& ost, AVPacket* pkt);
  void FlushBitstreamFilters(TOutputStream& ost);
  void PassThroughFilters(TOutputStream& ost, std::size_t stage, AVPacket* pkt);  // null: end
  void Mux(TOutputStream& ost, AVPacket* pkt);
  void WriteVideoStats(TOutputStream& ost, int frameBytes, char pictType);
  // Hooks (frame_hooks.cpp)
  // Deinterlace, turn upright, hooks: what every output of the stream then takes.
  AVFrame* PreProcess(TInputStream& ist, AVFrame* frame);
  void PreviewStep(const AVFrame* picture, std::int64_t pts);
  // False when the window could not show it (closed by the user): the previewer is freed.
  bool ShowInPreviewer(const TBitmap& bitmap, std::int64_t pts);
  // Progress (progress_report.cpp)
  void Report(bool last, int fileIndex);

  void Fail(const std::string& message) const;
  void LogFmt(TLogLevel level, const char* fmt, ...) const __attribute__((format(printf, 3, 4)));

  const int maxFiles_;
  TFFmpegOptions options_;
  std::string lastError_;
  std::vector<TInputFile> inputs_;
  std::vector<TOutputFile> outputs_;
  bool joined_ = false;
  std::int64_t totalDuration_ = -1;
  TVideoHookChain videoHooks_;
  std::string notice_;  // from opening the outputs; logged when the run starts

  // Run state (worker thread, or the caller's thread when not threaded).
  std::vector<std::unique_ptr<TInputStream>> ist_;
  std::vector<std::unique_ptr<TOutputStream>> ost_;
  int joinPart_ = 0;
  std::int64_t runStart_ = 0;
  std::int64_t lastReport_ = 0;
  std::atomic<std::int64_t> videoSize_{0}, audioSize_{0};  // counted by the encoding stages
  std::int64_t extraSize_ = 0;
  std::atomic<int> dupCount_{0}, dropCount_{0};  // counted by the pictures' stage
  std::atomic<bool> countersChanged_{false};
  std::FILE* vstatsFile_ = nullptr;
  int decodedFrames_ = 0;  // frame counter of the hooks
  TPacketPtr packet_;
  TPacketPtr encPacket_;
  TFramePtr filtered_;

  // Hooks
  std::atomic<TTaskRelays*> relays_{nullptr};  // cleared by the owner when it lets go of the task
  int taskIndex_ = 0;
  bool hookOn_ = false;      // the custom hook is connected
  bool progressOn_ = false;  // the progress relay is connected
  bool previewRelayOn_ = false;
  std::uint8_t flags_ = 0;  // guarded by PreviewFlagLock()
  TBitmapConverter hookConverter_;
  TBitmapConverter previewConverter_;
  TFramePtr workPicture_;
  TDeinterlacer deinterlacer_;
  bool deinterlaceLogged_ = false;
  std::int64_t lastPreview_ = INT64_MIN;
  TPreviewerFactory previewerFactory_;         // set before the run
  std::unique_ptr<TTaskPreviewer> previewer_;  // the running thread only
  bool noPreviewerLogged_ = false;

  // Control shared with the owner's thread.
  std::atomic<bool> running_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::int64_t> readEnd_{-1};
  std::atomic<bool> error_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> workerBusy_{false};
  std::atomic<bool> terminatorBusy_{false};
  std::atomic<bool> claimed_{false};  // started, or ended without starting
  std::atomic<std::thread::id> runThread_{};
  std::atomic<std::int64_t> reportInterval_{500000};
  std::atomic<TThreadPriority> threadPriority_{tpNormal};
  mutable std::mutex errorLock_;  // guards errorMessage_
  std::string errorMessage_;
  std::mutex pauseLock_;  // guards the wake-up of a paused worker
  std::condition_variable pauseChanged_;
  std::unique_ptr<TSizeFit> sizeFit_;  // set before the start
  // Pause and stop reach the pass that runs.
  std::mutex passLock_;  // guards activePass_
  TCustomFFmpeg* activePass_ = nullptr;
  std::thread worker_;      // started by Start, joined by the destructor
  std::thread terminator_;  // ends a task that never started; joined by the destructor

  // The stages of a run (transcode_stages.cpp): readers, each stream's decoding and picture
  // work, encoders and the writer on threads of their own where the run allows it.
  void StartStages();
  void FinishStages();
  void EndStages();
  // Work for the encoder of a stream, in the order given.
  void EncodeWork(TOutputStream& ost, TTranscodePipeline::TEncodeWork work);
  // A packet that needs no encoding to the writer, in its place among the encoded ones.
  void HandOut(TOutputStream& ost, AVPacket* pkt);
  // Whether each stream's decoding and its pictures can leave the loop's thread: one file
  // read in order, one decoded picture stream (the hooks and the previewer are the task's),
  // no limit that counts frames, no times the loop needs while they decode.
  bool StreamStagesFit(const TOptionState& o) const;
  std::vector<TWorkStageSpec> PlanStreamStages();
  // The next packet of an input file: from its reader stage, or read here.
  int ReadPacket(int file, AVPacket* into);
  // Work for a stream's stages: a packet to decode, a decoded picture, and the end of the
  // stream (the decoder's last frames, then the encoders' flush).
  void HandPacket(TInputStream& ist, AVPacket* pkt);
  void HandPicture(TInputStream& ist, AVFrame* frame);
  void HandStreamEnd(TInputStream& ist);
  int StreamNumber(const TOutputStream& ost) const;  // its place in ost_
  // Bytes of the first output so far; read by the writer while it runs.
  std::int64_t OutputBytes() const;
  std::unique_ptr<TTranscodePipeline> pipeline_;  // the running thread only
  std::vector<const TEncoder*> stageEncoders_;    // the encoding stages, in order
  std::atomic<std::int64_t> writtenBytes_{0};     // how far the writer has written the first output
  std::atomic<bool> readingClosed_{false};        // the readers' reads are cut short
  std::int64_t stagesStart_ = 0;
  double stagesStartCpu_ = 0;
  std::vector<TStageTime> stageTimes_;
};

// Reads the library clock in µs.
std::int64_t ClockMicroseconds();

// Leaves out the first count samples of a decoded audio frame; its buffers stay as they are.
void DropLeadingSamples(AVFrame* frame, int count);

}  // namespace vm
