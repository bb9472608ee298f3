/*
 * Keeps a list of transcoding tasks and drives them through a run. Add calls open a task's inputs
 * and outputs, turning each stored option record into option settings in a fixed order, with the
 * record's extra options slotted in by pass number. StartTask runs the tasks either one after
 * another in the caller's thread or a set number side by side, where each task's end starts the
 * next. Task events come back through the relays, are stamped with the task's list position and
 * are raised on the owner's handlers, on the main thread if asked. terminateLock_ guards the run's
 * counters, and terminate events on separate threads are chained so their handlers run one after
 * another in the order they were raised.
 */
#include "engine/transcode/transcoder.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "common/main_thread.h"
#include "common/text_format.h"
#include "engine/audio_tracks.h"
#include "engine/ffmpeg_loader.h"
#include "engine/ffmpeg_logger.h"
#include "engine/transcode/encoder_messages.h"
#include "engine/transcode/ext_options.h"

namespace vm {
namespace {

// Negating in unsigned arithmetic keeps even the smallest int64 value representable; for example
// -1500000 gives "-1.500000".
std::string Seconds(std::int64_t microseconds) {
  const char* sign = microseconds < 0 ? "-" : "";
  const std::uint64_t v = microseconds < 0 ? -static_cast<std::uint64_t>(microseconds) : microseconds;
  return Format("%s%llu.%06llu", sign, static_cast<unsigned long long>(v / 1000000),
                static_cast<unsigned long long>(v % 1000000));
}

// A local date-time (days since 1899-12-30; 0 = now) as seconds since 1970 UTC.
std::int64_t UnixTime(double dateTime) {
  // Zero means the current moment, so the clock is read directly with no zone arithmetic.
  if (dateTime == 0) return static_cast<std::int64_t>(std::time(nullptr));
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The zone offset is the one in force now, in days east of UTC; for example +3600 seconds gives
  // 1/24.
  const double zoneDays = static_cast<double>(local.tm_gmtoff) / 86400.0;
  // 25569 days separate 1899-12-30 from 1970-01-01; for example 25569.5 with a zero offset gives
  // 43200.
  return static_cast<std::int64_t>(std::llround((dateTime - 25569.0 - zoneDays) * 86400.0));
}

}  // namespace

TCustomTranscoder::TCustomTranscoder() {
  QuietEncoderLibraries();
}

TCustomTranscoder::~TCustomTranscoder() {
  // Let relays in progress finish, then free the tasks (each waits for its own thread).
  { std::lock_guard a(hookLock_); }
  { std::lock_guard b(previewLock_); }
  { std::lock_guard c(progressLock_); }
  { std::lock_guard d(terminateLock_); }
  // The owner is going away: no more events, only the tasks' own clean-up.
  for (int i = 0; i < tasks_.Count(); ++i) tasks_.Get(i)->SetRelays(nullptr);
  tasks_.StopAll(true);
  tasks_.Clear();
  // Every event thread is joined or detached, finished or not, because each one's handler call
  // captures this.
  JoinEventThreads(true);
}

std::string TCustomTranscoder::LastError() const {
  std::lock_guard lock(lastErrorLock_);
  return lastError_;
}

void TCustomTranscoder::SetLastError(const std::string& text) {
  std::lock_guard lock(lastErrorLock_);
  lastError_ = text;
}

bool TCustomTranscoder::AVLibLoaded() {
  return TFFmpegLoader::Instance().Loaded(kTranscoderLibs);
}

// On failure the loader's error text becomes the text LastError returns.
bool TCustomTranscoder::LoadAVLib(const std::string& folder) {
  std::string error;
  const bool ok = vm::LoadAVLib(kTranscoderLibs, folder, error);
  if (!ok) SetLastError(error);
  return ok;
}

// Kept for tasks added later and passed to every task already in the list; the flag goes in the
// first ChangeFlags argument when set and in the second when cleared.
void TCustomTranscoder::SetPreview(bool value) {
  preview_ = value;
  for (int i = 0; i < tasks_.Count(); ++i)
    tasks_.Get(i)->ChangeFlags(value ? kFlagPreview : 0, value ? 0 : kFlagPreview);
}

void TCustomTranscoder::SetPreviewBitmap(bool value) {
  previewBitmap_ = value;
  for (int i = 0; i < tasks_.Count(); ++i)
    tasks_.Get(i)->ChangeFlags(value ? kFlagPreviewBitmap : 0, value ? 0 : kFlagPreviewBitmap);
}

// Calls that change the task list or start a run go through this while a run is marked working.
void TCustomTranscoder::RefuseWhileWorking(const char* call) const {
  if (working_) throw FFmpegException(Format("Cannot %s while working.", call));
}

// An out-of-range index yields null and sets the error text; for example -1 gives "List index out
// of bounds (-1)".
TFFmpeg* TCustomTranscoder::TaskAt(int taskIndex) {
  if (taskIndex >= 0 && taskIndex < tasks_.Count()) return tasks_.Get(taskIndex);
  SetLastError(Format("List index out of bounds (%d)", taskIndex));
  return nullptr;
}

// Only the extra options whose pass number matches are set, so several calls with different passes
// place the extra options between the record's own fields in a set order.
void TCustomTranscoder::ApplyPass(TFFmpeg& task, const std::string& ext, int pass) {
  for (const auto& [name, value] : ParseExtOptions(ext))
    if (ExtOptionPass(name) == pass) task.SetOption(name, value);
}

void TCustomTranscoder::ApplyInputRecord(TFFmpeg& task, const TInputOptions& stored) {
  // Extra options of passes 5 and 2 are set before the record's format, start time and program.
  ApplyPass(task, stored.ExtOptions, 5);
  ApplyPass(task, stored.ExtOptions, 2);
  if (!stored.FileFormat.empty()) task.SetOption("f", stored.FileFormat);
  if (stored.StartTime != kNoTime) task.SetOption("ss", Seconds(stored.StartTime));
  if (stored.ProgramID >= 0) task.SetOption("programid", std::to_string(stored.ProgramID));
}

void TCustomTranscoder::ApplyOutputRecord(TFFmpeg& task, const TOutputOptions& o) {
  // TargetNorm 1 is pal, 2 is ntsc, and any other value is auto; DefaultNorm falls back to ntsc
  // for anything but 1.
  const std::string norm = o.TargetNorm == 1 ? "pal" : o.TargetNorm == 2 ? "ntsc" : "auto";
  const std::string defaultNorm = o.DefaultNorm == 1 ? "pal" : "ntsc";
  // Targets outside 1 to 3 set no target at all.
  if (o.Target >= 1 && o.Target <= 3)
    task.Options().SetTarget(o.Target == 1 ? "vcd" : o.Target == 2 ? "svcd" : "dvd", norm, defaultNorm);
  // Order of setting: pass 2, codecs, pass 1, presets, pass 5, plain fields, pass 3, frame size,
  // pass 4, filters; pass 0 follows in SetOutputFile once the output is open.
  ApplyPass(task, o.ExtOptions, 2);
  if (!o.AudioCodec.empty()) task.SetOption("acodec", o.AudioCodec);
  if (!o.VideoCodec.empty()) task.SetOption("vcodec", o.VideoCodec);
  if (!o.SubtitleCodec.empty()) task.SetOption("scodec", o.SubtitleCodec);
  ApplyPass(task, o.ExtOptions, 1);
  if (!o.AudioPreset.empty()) task.SetOption("apre", o.AudioPreset);
  if (!o.VideoPreset.empty()) task.SetOption("vpre", o.VideoPreset);
  if (!o.SubtitlePreset.empty()) task.SetOption("spre", o.SubtitlePreset);
  ApplyPass(task, o.ExtOptions, 5);
  ApplyOutputFields(task, o);
  ApplyPass(task, o.ExtOptions, 3);
  if (!o.FrameSize.empty()) task.SetOption("s", o.FrameSize);
  ApplyPass(task, o.ExtOptions, 4);
  if (!o.VideoFilters.empty()) task.SetOption("vfilters", o.VideoFilters);
  if (o.CustomHook) task.SetHookRelay(true);
}

// The task is built and given verbosity, preview flags and relays before its input opens; if
// opening fails, the task is dropped with its unique_ptr and -1 is returned.
int TCustomTranscoder::AddTask(const std::string& fileName, const TInputOptions* options) {
  RefuseWhileWorking("AddTask");
  try {
    auto task = std::make_unique<TFFmpeg>(maxFiles_);
    task->Options().State().Verbose = verbosity_;
    task->SetFlags((preview_ ? kFlagPreview : 0) | (previewBitmap_ ? kFlagPreviewBitmap : 0));
    task->SetRelays(this);
    task->SetPreviewRelay(true);
    task->SetPreviewerFactory(previewerFactory_);
    std::string name = fileName;
    if (options) {
      // The record goes into input slot 0, and its own FileName takes precedence over fileName,
      // which fills it only when empty.
      TInputOptions& stored = task->InputOptions(0);
      stored = *options;
      if (stored.FileName.empty()) stored.FileName = fileName;
      name = stored.FileName;
      ApplyInputRecord(*task, stored);
    }
    if (!task->OpenInput(name)) {
      SetLastError(task->LastErrorText());
      return -1;
    }
    // Progress is relayed only once the input has opened and the task is about to join the list.
    task->SetProgressRelay(true);
    return tasks_.Add(std::move(task));
  } catch (const std::exception& e) {
    SetLastError(e.what());
    return -1;
  }
}

bool TCustomTranscoder::AddInputFile(int taskIndex, const std::string& fileName,
                                     const TInputOptions* options) {
  RefuseWhileWorking("AddInputFile");
  TFFmpeg* task = TaskAt(taskIndex);
  if (!task) return false;
  if (task->InputCount() >= task->MaxFiles()) {
    SetLastError(Format("max input files %d reached", task->MaxFiles()));
    return false;
  }
  // The new input takes the slot just past the opened inputs.
  const int index = task->InputCount();
  TInputOptions& stored = task->InputOptions(index);
  try {
    std::string name = fileName;
    if (options) {
      stored = *options;
      if (stored.FileName.empty()) stored.FileName = fileName;
      name = stored.FileName;
      ApplyInputRecord(*task, stored);
    } else {
      InitInputOptions(stored);
    }
    if (task->OpenInput(name)) return true;
    SetLastError(task->LastErrorText());
  } catch (const std::exception& e) {
    SetLastError(e.what());
  }
  // A failed add resets the slot's record to defaults, so it no longer holds the rejected options.
  InitInputOptions(stored);
  return false;
}

// Numeric fields that are zero or negative are skipped, while async, vsync, padcolor and isync are
// set on every call.
void TCustomTranscoder::ApplyOutputFields(TFFmpeg& t, const TOutputOptions& o) {
  TFFmpegOptions& opt = t.Options();
  auto number = [](auto v) { return std::to_string(v); };
  auto real = [](double v) { return Format("%g", v); };
  if (!o.FileFormat.empty()) t.SetOption("f", o.FileFormat);
  if (o.PacketSize > 0) opt.GenericSet("packetsize", number(o.PacketSize));
  if (o.MuxRate > 0) opt.GenericSet("muxrate", number(o.MuxRate));
  if (o.MuxDelay > 0) t.SetOption("muxdelay", real(o.MuxDelay));
  if (o.MuxPreload > 0) t.SetOption("muxpreload", real(o.MuxPreload));
  if (o.DisableAudio) t.SetOption("an", "");
  if (o.AudioVolume >= 0) t.SetOption("vol", number(o.AudioVolume));
  if (o.AudioChannels > 0) t.SetOption("ac", number(o.AudioChannels));
  if (o.AudioSampleRate > 0) t.SetOption("ar", number(o.AudioSampleRate));
  if (o.AudioBitrate > 0) t.SetOption("ab", number(o.AudioBitrate));
  if (o.AudioBitrateTolerance > 0) opt.GenericSet("abt", number(o.AudioBitrateTolerance));
  if (!o.AudioLanguage.empty()) t.SetOption("alang", o.AudioLanguage);
  t.SetOption("async", number(o.AudioSync));
  if (!o.AudioTag.empty()) t.SetOption("atag", o.AudioTag);
  if (o.AudioTrack != kDefaultAudioTrack)
    t.SetOption("atrack", o.AudioTrack == kAllAudioTracks ? "all" : number(o.AudioTrack));
  if (o.DisableVideo) t.SetOption("vn", "");
  if (!o.FrameRate.empty()) t.SetOption("r", o.FrameRate);
  if (!o.FrameAspectRatio.empty()) t.SetOption("aspect", o.FrameAspectRatio);
  // Crop and pad values of 0 are set; only negative values leave them unset.
  const std::pair<const char*, int> crops[] = {{"croptop", o.CropTop},   {"cropbottom", o.CropBottom},
                                               {"cropleft", o.CropLeft}, {"cropright", o.CropRight},
                                               {"padtop", o.PadTop},     {"padbottom", o.PadBottom},
                                               {"padleft", o.PadLeft},   {"padright", o.PadRight}};
  for (const auto& [name, value] : crops)
    if (value >= 0) t.SetOption(name, number(value));
  t.SetOption("padcolor", number(o.PadColor));
  if (o.GOPSize > 0) opt.GenericSet("g", number(o.GOPSize));
  if (o.VideoBitrate > 0) t.SetOption("vb", number(o.VideoBitrate));
  if (o.MaxRate > 0) opt.GenericSet("maxrate", number(o.MaxRate));
  if (o.MinRate > 0) opt.GenericSet("minrate", number(o.MinRate));
  if (o.BitrateTolerance > 0) opt.GenericSet("bt", number(o.BitrateTolerance));
  if (o.BufSize > 0) opt.GenericSet("bufsize", number(o.BufSize));
  t.SetOption("vsync", number(o.VideoSync));
  if (!o.VideoTag.empty()) t.SetOption("vtag", o.VideoTag);
  if (!o.VideoLanguage.empty()) t.SetOption("vlang", o.VideoLanguage);
  if (o.DisableSubtitle) t.SetOption("sn", "");
  if (!o.SubtitleLanguage.empty()) t.SetOption("slang", o.SubtitleLanguage);
  t.SetOption("isync", o.InputSync ? "1" : "0");
  if (o.CopyTimestamps) t.SetOption("copyts", "");
  if (o.StartTime != kNoTime) t.SetOption("ss", Seconds(o.StartTime));
  if (o.Duration != kNoTime) t.SetOption("t", Seconds(o.Duration));
  const TStreamInfo& s = o.StreamInfo;
  // A TimeStamp of 0 is converted as the current time by UnixTime.
  if (s.TimeStamp >= 0) opt.State().RecordingTimestamp = UnixTime(s.TimeStamp);
  // Each metadata item is a separate "metadata" setting of the form key=value.
  if (s.Year > 0) t.SetOption("metadata", "year=" + number(s.Year));
  if (s.Track > 0) t.SetOption("metadata", "track=" + number(s.Track));
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &s.Title},     {"author", &s.Author}, {"copyright", &s.Copyright},
      {"comment", &s.Comment}, {"album", &s.Album},   {"genre", &s.Genre}};
  for (const auto& [key, value] : texts)
    if (!value->empty()) t.SetOption("metadata", std::string(key) + "=" + *value);
}

bool TCustomTranscoder::SetOutputFile(int taskIndex, const std::string& fileName,
                                      const TOutputOptions* options) {
  RefuseWhileWorking("SetOutputFile");
  TFFmpeg* task = TaskAt(taskIndex);
  if (!task) return false;
  if (task->OutputCount() >= task->MaxFiles()) {
    SetLastError(Format("max output files %d reached", task->MaxFiles()));
    return false;
  }
  const int index = task->OutputCount();
  TOutputOptions& stored = task->OutputOptions(index);
  try {
    std::string name = fileName;
    bool join = false;
    if (options) {
      stored = *options;
      if (stored.FileName.empty()) stored.FileName = fileName;
      name = stored.FileName;
      ApplyOutputRecord(*task, stored);
      join = stored.Join;
    } else {
      InitOutputOptions(stored);
    }
    // OpenOutput returns the new output's index, or a negative number on failure.
    if (task->OpenOutput(name, join) >= 0) {
      if (options) ApplyPass(*task, stored.ExtOptions, 0);
      // Fitting to a size runs last, after every other option of the record has been set.
      if (options && stored.TargetSize > 0) FitToSize(*task, stored);
      return true;
    }
    SetLastError(task->LastErrorText());
  } catch (const std::exception& e) {
    SetLastError(e.what());
  }
  InitOutputOptions(stored);
  return false;
}

// An unknown task or output index yields a default record instead of an error.
void TCustomTranscoder::GetOutputOptions(int taskIndex, int outputIndex, TOutputOptions& options) const {
  TFFmpeg* task = taskIndex >= 0 && taskIndex < tasks_.Count() ? tasks_.Get(taskIndex) : nullptr;
  if (task && task->HasOutputOptions(outputIndex))
    options = task->OutputOptions(outputIndex);
  else
    InitOutputOptions(options);
}

void TCustomTranscoder::GetInputOptions(int taskIndex, int inputIndex, TInputOptions& options) const {
  TFFmpeg* task = taskIndex >= 0 && taskIndex < tasks_.Count() ? tasks_.Get(taskIndex) : nullptr;
  if (task && task->HasInputOptions(inputIndex))
    options = task->InputOptions(inputIndex);
  else
    InitInputOptions(options);
}

int TCustomTranscoder::InputCount(int taskIndex) const {
  return taskIndex >= 0 && taskIndex < tasks_.Count() ? tasks_.Get(taskIndex)->InputCount() : 0;
}

void TCustomTranscoder::RemoveTask(int taskIndex) {
  RefuseWhileWorking("RemoveTask");
  if (!TaskAt(taskIndex)) return;
  tasks_.Delete(taskIndex);
}

// Once the final event has been raised, clearing is allowed even while the run is still marked
// working, so a terminate handler may call this.
void TCustomTranscoder::ClearTasks() {
  if (working_ && !allDone_) throw FFmpegException("Cannot ClearTasks while working.");
  // Tasks removed from the list report nothing more.
  for (int i = 0; i < tasks_.Count(); ++i) tasks_.Get(i)->SetRelays(nullptr);
  tasks_.StopAll(true);
  tasks_.Clear();
  // Only finished event threads are joined: this may run inside a terminate handler, whose own
  // thread marks itself done only after the handler returns.
  JoinEventThreads(false);
  SetLastError("");
  finishedCount_ = 0;
  nextTask_ = 0;
  leftToStart_ = 0;
  allDone_ = false;
  threaded_ = false;
  working_ = false;
  paused_ = false;
}

// The counters are reset under terminateLock_ so a terminate relay from a previous run cannot read
// them half-set.
void TCustomTranscoder::StartTask(int concurrentCount) {
  RefuseWhileWorking("StartTask");
  {
    std::lock_guard lock(terminateLock_);
    finishedCount_ = 0;
    nextTask_ = 0;
    leftToStart_ = tasks_.Count();
    allDone_ = false;
    threaded_ = concurrentCount > 0;
    // Side by side, each task's codecs get their share of the cores: an encoder on every core
    // in every task only makes the tasks take turns.
    const int sideBySide = std::min(concurrentCount, tasks_.Count());
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // For example, 8 cores with 3 side by side gives 2 codec threads per task; with one task at a
    // time the value passed on is 0.
    codecThreads_ = sideBySide > 1 ? std::max(1, cores / sideBySide) : 0;
    working_ = true;
    paused_ = false;
  }
  if (tasks_.Count() == 0) {
    // Nothing to run: the run ends at once, so the caller may clear and start again.
    FinalEvent();
    return;
  }
  if (threaded_) {
    std::lock_guard lock(terminateLock_);
    // Only the first concurrentCount tasks start here; TerminateRelay starts each following one as
    // a running task ends.
    for (int i = 0; i < concurrentCount && leftToStart_ > 0; ++i) StartOne();
    return;
  }
  {
    std::lock_guard lock(terminateLock_);
    // While inlineRun_ is set, TerminateRelay leaves the final event to this method.
    inlineRun_ = true;
  }
  while (leftToStart_ > 0) StartOne();
  // Tasks stopped before they began end on threads of their own.
  for (int i = 0; i < tasks_.Count(); ++i) tasks_.Get(i)->WaitStopped();
  std::lock_guard lock(terminateLock_);
  inlineRun_ = false;
  // The final event is raised only when every task has reported its end.
  if (finishedCount_ >= tasks_.Count()) FinalEvent();
}

// The counters move before Start, so a task that ends at once and calls TerminateRelay sees its
// own start already counted.
void TCustomTranscoder::StartOne() {
  TFFmpeg* task = tasks_.Get(nextTask_);
  --leftToStart_;
  ++nextTask_;
  task->SetTaskIndex(nextTask_ - 1);
  // The interval is multiplied by 1000; for example 500 becomes 500000.
  task->SetReportInterval(static_cast<std::int64_t>(progressInterval_) * 1000);
  task->SetThreadPriority(threadPriority_);
  task->Options().SetCodecThreadCount(codecThreads_);
  task->Start(threaded_);
  // A task started during a pause is suspended at once, so a pause also covers tasks started after
  // it.
  if (threaded_ && paused_) task->Suspend();
}

// Signalling happens under the lock so no task starts in between; the wait comes after the lock is
// released, because ending tasks call TerminateRelay, which takes the same lock.
void TCustomTranscoder::Stop(bool wait) {
  {
    std::lock_guard lock(terminateLock_);
    leftToStart_ = 0;
    tasks_.StopAll(false);
  }
  if (wait) tasks_.StopAll(true);
}

// Pausing applies only to side-by-side runs; a run in the caller's thread cannot be paused here.
void TCustomTranscoder::Pause() {
  if (!threaded_) return;
  std::lock_guard lock(terminateLock_);  // no task starts in between
  paused_ = true;
  tasks_.SuspendAll();
}

void TCustomTranscoder::Resume() {
  if (!threaded_) return;
  std::lock_guard lock(terminateLock_);
  paused_ = false;
  tasks_.ResumeAll();
}

// Hook events from all tasks are raised one at a time, and the handler receives the same info
// object the task passed in.
void TCustomTranscoder::CustomHookRelay(TCustomFFmpeg* task, THookInfo& info) {
  std::lock_guard lock(hookLock_);
  info.TaskIndex = tasks_.IndexOf(task);
  OnCustomHook.Raise(this, &info);
}

// previewInfo_ is shared by all tasks, and previewLock_ keeps it in place until the handler
// returns.
void TCustomTranscoder::PreviewRelay(TCustomFFmpeg* task, const TBitmap& bitmap, int frameNumber,
                                     std::int64_t pts) {
  std::lock_guard lock(previewLock_);
  if (!OnPreviewBitmap) return;
  previewInfo_.TaskIndex = tasks_.IndexOf(task);
  previewInfo_.Bitmap = &bitmap;
  previewInfo_.FrameNumber = frameNumber;
  previewInfo_.PTS = pts;
  // The handler is read again where it runs: it may have been cleared meanwhile.
  auto raise = [this] {
    try {
      OnPreviewBitmap.Raise(this, previewInfo_);
    } catch (const std::exception& e) {
      Log(this, llError, e.what());
    }
  };
  // InvokeAndWait blocks this task's thread until the main thread has run the handler, so the
  // bitmap it points to stays in place.
  if (triggerInMainThread_ && !MainThread().IsMainThread())
    MainThread().InvokeAndWait(raise);
  else
    raise();
}

// The task's info is copied first, then TaskIndex is set to the task's list position.
void TCustomTranscoder::ProgressRelay(TCustomFFmpeg* task, const TProgressInfo& info) {
  std::lock_guard lock(progressLock_);
  if (!OnProgress) return;
  progressInfo_ = info;
  progressInfo_.TaskIndex = tasks_.IndexOf(task);
  auto raise = [this] {
    try {
      OnProgress.Raise(this, &progressInfo_);
    } catch (const std::exception& e) {
      Log(this, llError, e.what());
    }
  };
  if (triggerInMainThread_ && !MainThread().IsMainThread())
    MainThread().InvokeAndWait(raise);
  else
    raise();
}

// In a run in the caller's thread the handler is called directly; in a side-by-side run each event
// gets its own thread, so the task's thread does not wait on the handler.
void TCustomTranscoder::RaiseTerminate(const TTerminateInfo& info) {
  if (!OnTerminate) return;
  if (!threaded_) {
    try {
      OnTerminate.Raise(this, info);
    } catch (const std::exception& e) {
      Log(this, llError, e.what());
    }
    return;
  }
  std::lock_guard lock(eventThreadsLock_);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::promise<void> raised;
  // Each new event waits on the future of the one before it, so handlers run one at a time in the
  // order they were raised.
  std::shared_future<void> previous = lastEvent_;
  lastEvent_ = raised.get_future().share();
  eventThreads_.push_back({std::thread([this, info, previous, done, raised = std::move(raised)]() mutable {
                             if (previous.valid()) previous.wait();
                             try {
                               OnTerminate.Raise(this, info);
                             } catch (const std::exception& e) {
                               Log(this, llError, e.what());
                             }
                             raised.set_value();
                             *done = true;
                             WakeMainThread();
                           }),
                           done});
}

// Runs under terminateLock_, so the counters and the start of the next task move together with the
// event.
void TCustomTranscoder::TerminateRelay(TCustomFFmpeg* task) {
  std::lock_guard lock(terminateLock_);
  TTerminateInfo info;
  info.TaskIndex = tasks_.IndexOf(task);
  // A task that is not (or no longer) in the list is no part of a run.
  if (info.TaskIndex < 0) return;
  info.Finished = task->Finished();
  info.ReadEnd = task->ReadEnd();
  info.Exception = task->Error();
  info.ExceptionMsg = task->ErrorMessage();
  info.Note = task->Notice();
  terminateInfo_ = info;
  RaiseTerminate(info);
  ++finishedCount_;
  if (leftToStart_ > 0) {
    // In a side-by-side run the ended task's slot goes to the next waiting task; in a run in the
    // caller's thread, StartTask's loop starts the next one.
    if (threaded_) StartOne();
  } else if (finishedCount_ >= tasks_.Count() && !inlineRun_) {
    FinalEvent();  // a run in the caller's thread raises it when its tasks have returned
  }
}

// allDone_ makes this raise at most once per run, even if both StartTask and TerminateRelay reach
// it; TaskIndex -1 marks the end of the whole run.
void TCustomTranscoder::FinalEvent() {
  std::lock_guard lock(terminateLock_);
  if (allDone_) return;
  TTerminateInfo info;
  info.TaskIndex = -1;
  info.Finished = true;
  info.Exception = false;
  terminateInfo_ = info;
  // Done before the event, so its handler may already clear the list.
  allDone_ = true;
  RaiseTerminate(info);
}

// Threads are collected under the lock and joined after it is released, so RaiseTerminate on other
// threads is not held up by a join.
void TCustomTranscoder::JoinEventThreads(bool all) {
  std::vector<std::thread> finished;
  {
    std::lock_guard lock(eventThreadsLock_);
    for (auto it = eventThreads_.begin(); it != eventThreads_.end();) {
      if (all || *it->done) {
        finished.push_back(std::move(it->thread));
        it = eventThreads_.erase(it);
      } else {
        ++it;
      }
    }
    // With no event threads left, the chain is reset so the next event does not wait on a stale
    // future.
    if (eventThreads_.empty()) lastEvent_ = {};
  }
  // A thread cannot join itself, so if this runs from an event handler, that handler's own thread
  // is detached.
  for (auto& t : finished)
    if (t.joinable() && t.get_id() != std::this_thread::get_id())
      t.join();
    else if (t.joinable())
      t.detach();
}

}  // namespace vm
