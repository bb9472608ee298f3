#pragma once
// The transcoding component: an ordered list of conversion tasks, each built from option
// records, run one after another or on worker threads, reporting through four events.
//
// Calling order: LoadAVLib once; per run ClearTasks, AddTask (+ AddInputFile) and
// SetOutputFile per job, StartTask; events follow; Pause, Resume and Stop while it runs;
// after the final OnTerminate (TaskIndex -1) ClearTasks before the next run.
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ff_base_component.h"
#include "engine/transcode/event_slot.h"
#include "engine/transcode/ffmpeg_task.h"
#include "engine/transcode/task_previewer.h"
#include "engine/transcode/thread_priority.h"
#include "engine/transcode/transcode_records.h"

namespace vm {

using TCustomHookEvent = std::function<void(TFFBaseComponent* sender, THookInfo* info)>;
using TPreviewBitmapEvent = std::function<void(TFFBaseComponent* sender, const TPreviewInfo& info)>;
using TProgressEvent = std::function<void(TFFBaseComponent* sender, TProgressInfo* info)>;
using TTerminateEvent = std::function<void(TFFBaseComponent* sender, const TTerminateInfo& info)>;

class TCustomTranscoder : public TFFBaseComponent, protected TTaskRelays {
 public:
  TCustomTranscoder();
  ~TCustomTranscoder() override;
  TCustomTranscoder(const TCustomTranscoder&) = delete;
  TCustomTranscoder& operator=(const TCustomTranscoder&) = delete;

  std::string About;
  static std::string Version() { return "3.2"; }
  std::string LastError() const;

  // Library loading: the transcoder's set from the given folder (…/LibAV).
  static bool AVLibLoaded();
  bool LoadAVLib(const std::string& folder);

  int MaxFiles() const { return maxFiles_; }
  void SetMaxFiles(int value) { maxFiles_ = value; }
  bool Preview() const { return preview_; }
  void SetPreview(bool value);
  bool PreviewBitmap() const { return previewBitmap_; }
  void SetPreviewBitmap(bool value);
  int ProgressInterval() const { return progressInterval_; }
  void SetProgressInterval(int milliseconds) { progressInterval_ = milliseconds <= 100 ? 100 : milliseconds; }
  // Priority of the worker threads of the runs started after it is set.
  TThreadPriority ThreadPriority() const { return threadPriority_; }
  void SetThreadPriority(TThreadPriority value) { threadPriority_ = value; }
  bool TriggerEventInMainThread() const { return triggerInMainThread_; }
  void SetTriggerEventInMainThread(bool value) { triggerInMainThread_ = value; }

  // The window behind Preview, made by each task that shows one (none: Preview shows nothing).
  void SetPreviewerFactory(TPreviewerFactory factory) { previewerFactory_ = std::move(factory); }

  // The events may be set or cleared at any time, also while workers raise them: once the
  // assignment returns, the old handler is not running in a worker and is not called again.
  // So a handler that runs outside the main thread (OnCustomHook, OnTerminate of a threaded
  // run) must not wait for the main thread.
  TEventSlot<TCustomHookEvent> OnCustomHook;
  TEventSlot<TPreviewBitmapEvent> OnPreviewBitmap;
  TEventSlot<TProgressEvent> OnProgress;
  TEventSlot<TTerminateEvent> OnTerminate;

  // Task list. Calls that change the list raise FFmpegException("Cannot %s while working.")
  // once a run has started; AddTask/AddInputFile/SetOutputFile report other failures (a task
  // index that names no task among them) by their result and LastError().
  int AddTask(const std::string& fileName, const TInputOptions* options = nullptr);
  bool AddInputFile(int taskIndex, const std::string& fileName, const TInputOptions* options = nullptr);
  bool SetOutputFile(int taskIndex, const std::string& fileName, const TOutputOptions* options = nullptr);
  // A default record when that task or output has none.
  void GetOutputOptions(int taskIndex, int outputIndex, TOutputOptions& options) const;
  // The same for an input; InputCount is 0 for a task that does not exist.
  void GetInputOptions(int taskIndex, int inputIndex, TInputOptions& options) const;
  int InputCount(int taskIndex) const;
  int TaskCount() const { return tasks_.Count(); }
  void RemoveTask(int taskIndex);  // a bad index removes nothing
  void ClearTasks();
  // count > 0: that many tasks at a time on worker threads, returns at once;
  // 0: every task in turn in the calling thread, returns after the final event.
  void StartTask(int concurrentCount);
  void Stop(bool wait = true);
  void Pause();
  void Resume();

  bool Working() const { return working_; }
  bool AllDone() const { return allDone_; }
  // The task engine at an index (for its counters and option state).
  TFFmpeg* Task(int index) const { return tasks_.Get(index); }

  static void InitInputOptions(TInputOptions& o) { vm::InitInputOptions(o); }
  static void InitOutputOptions(TOutputOptions& o) { vm::InitOutputOptions(o); }

 protected:
  void CustomHookRelay(TCustomFFmpeg* task, THookInfo& info) override;
  void PreviewRelay(TCustomFFmpeg* task, const TBitmap& bitmap, int frameNumber, std::int64_t pts) override;
  void ProgressRelay(TCustomFFmpeg* task, const TProgressInfo& info) override;
  void TerminateRelay(TCustomFFmpeg* task) override;

 private:
  void RefuseWhileWorking(const char* call) const;
  // The task at an index, or null with LastError set.
  TFFmpeg* TaskAt(int taskIndex);
  static void ApplyPass(TFFmpeg& task, const std::string& ext, int pass);
  static void ApplyOutputFields(TFFmpeg& task, const TOutputOptions& o);
  // What AddTask/AddInputFile and SetOutputFile apply from a record before opening it.
  static void ApplyInputRecord(TFFmpeg& task, const TInputOptions& stored);
  static void ApplyOutputRecord(TFFmpeg& task, const TOutputOptions& o);
  // An output with a target size runs in passes (size_fit.h) where its encoder can, else
  // once at the record's rate (transcoder_size_fit.cpp).
  void FitToSize(TFFmpeg& task, const TOutputOptions& o);
  void StartOne();
  void RaiseTerminate(const TTerminateInfo& info);
  void FinalEvent();
  void JoinEventThreads(bool all);
  void SetLastError(const std::string& text);

  int maxFiles_ = 20;
  std::atomic<bool> preview_{false};
  std::atomic<bool> previewBitmap_{false};
  std::atomic<int> progressInterval_{500};
  std::atomic<TThreadPriority> threadPriority_{tpNormal};
  TPreviewerFactory previewerFactory_;
  std::atomic<bool> triggerInMainThread_{true};
  int verbosity_ = 1;

  mutable std::mutex lastErrorLock_;  // guards lastError_
  std::string lastError_;

  // The relay locks serialise concurrent tasks per event. Each event slot has a lock of its
  // own, taken inside the relay lock (or alone by the thread that sets the slot), so that a
  // main-thread setter never waits for a worker that waits for the main thread.
  std::recursive_mutex hookLock_;       // guards hookInfo_
  std::recursive_mutex previewLock_;    // guards previewInfo_
  std::recursive_mutex progressLock_;   // guards progressInfo_
  std::recursive_mutex terminateLock_;  // guards the run counters below, inlineRun_ and terminateInfo_
  THookInfo hookInfo_;
  TPreviewInfo previewInfo_;
  TProgressInfo progressInfo_;
  TTerminateInfo terminateInfo_;

  TFFmpegList tasks_;
  std::atomic<int> finishedCount_{0};
  std::atomic<int> nextTask_{0};
  int codecThreads_ = 0;  // for the tasks of this run; 0: the libraries choose
  std::atomic<int> leftToStart_{0};
  std::atomic<bool> allDone_{false};
  std::atomic<bool> threaded_{false};
  std::atomic<bool> working_{false};
  // Paused by the caller: a task that starts meanwhile (another one ended) waits as well.
  std::atomic<bool> paused_{false};
  // A run in the caller's thread is on the stack: its final event waits until every task
  // has returned, so a handler that clears the list frees no task that is still running.
  bool inlineRun_ = false;

  // Threads that raise OnTerminate in a threaded run; each waits for the one before it, so
  // the events keep their order. Joined when finished (ClearTasks) and on destruction.
  struct TEventThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex eventThreadsLock_;  // guards eventThreads_ and lastEvent_
  std::vector<TEventThread> eventThreads_;
  std::shared_future<void> lastEvent_;
};

class TTranscoder : public TCustomTranscoder {};

}  // namespace vm
