// "vidmoor-cli merge": the files become one merged item with the chosen profile; the first
// pass converts each of them alike into temporary files, the joining pass copies those into
// one output named after the merged item.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/cli_commands.h"
#include "cli/cli_settings.h"
#include "cli/cli_setup.h"
#include "cli/failure_line.h"
#include "cli/file_entry.h"
#include "cli/json_events.h"
#include "cli/merge_args.h"
#include "cli/progress_display.h"
#include "common/main_thread.h"
#include "common/program_dir.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/profile_catalogue.h"
#include "core/jobs/output_check.h"
#include "core/jobs/part_file.h"
#include "core/merge/first_pass.h"
#include "core/merge/join_pass.h"

namespace vm::cli {
namespace {

namespace fs = std::filesystem;

// Drops the job queue's warnings. Failures still come back through LastError and the engine's
// terminate events.
struct TNoMessages : TJobMessages {
  void Warning(const std::string&) override {}
};

// What the engine reported during one pass.
struct TPassOutcome {
  std::mutex lock;  // guards the fields below: the engine reports from its own threads
  bool ended = false;
  // Holds one entry per task that ended, added from OnTerminate. A negative task index sets ended
  // instead.
  std::vector<TTerminateInfo> tasks;
};

// The temporary files of the first pass go, whatever happened.
struct TTemporaryFiles {
  // Held by reference, so this must be destroyed before lists.
  const TJobLists& lists;
  ~TTemporaryFiles() {
    std::error_code ec;
    for (const std::string& file : lists.MergeTemp) {
      // Entries equal to a single space are skipped.
      if (file == " ") continue;
      // The error_code overload keeps a failed removal from throwing inside a destructor. Each
      // temporary's part file is removed too.
      fs::remove(file, ec);
      RemovePartFile(PartFileName(file));
    }
    for (const std::string& file : lists.MergeFillers) fs::remove(file, ec);
  }
};

// Runs the queued tasks one after another; false, with the reason, when one failed or the
// run was stopped.
bool RunPass(TTranscoder& transcoder, TPassOutcome& outcome, TProgressDisplay& display,
             const std::vector<std::string>& labels, int& current, std::FILE* err, std::string* reason) {
  {
    // The same outcome serves both passes, so the previous pass's results are cleared before the
    // engine starts.
    std::lock_guard lock(outcome.lock);
    outcome.ended = false;
    outcome.tasks.clear();
  }
  // -1 matches no task, so the first progress event opens a new display line.
  current = -1;
  TOutputCheck check;
  check.Prepare(transcoder);
  transcoder.StartTask(1);
  auto ended = [&outcome] {
    std::lock_guard lock(outcome.lock);
    return outcome.ended;
  };
  // Engine events are handled on this thread until the run ends or a signal arrives. On a signal,
  // the run is stopped and waited for, so outcome is complete before it is read.
  MainThread().PumpUntil([&] { return Interrupted() || ended(); });
  if (!ended()) {
    transcoder.Stop(true);
    MainThread().PumpUntil(ended);
  }
  display.End();
  std::lock_guard lock(outcome.lock);
  // Success needs no interrupt and a report for every queued task. reason stays "stopped" when
  // that fails without a task exception to name.
  bool ok = !Interrupted() && static_cast<int>(outcome.tasks.size()) == transcoder.TaskCount();
  *reason = "stopped";
  for (TTerminateInfo& task : outcome.tasks) {
    check.Settle(task);
    if (task.Finished && !task.Exception) continue;
    ok = false;
    const std::size_t i = static_cast<std::size_t>(task.TaskIndex);
    // A task index beyond the labels is reported as "merge".
    const std::string& label = i < labels.size() ? labels[i] : std::string("merge");
    if (task.Exception) {
      PrintFailure(err, label, task.ExceptionMsg);
      *reason = label + ": " + task.ExceptionMsg;
    } else {
      std::fprintf(err, "%s: stopped\n", label.c_str());
    }
  }
  return ok;
}

// The engine lets go of the finished tasks a moment after its last event.
void ClearWhenIdle(TTranscoder& transcoder) {
  // ClearTasks throws while the engine still holds the tasks. Each failed try gives the main
  // thread a turn and waits 20 ms, with no limit on retries.
  for (;;) {
    try {
      transcoder.ClearTasks();
      return;
    } catch (...) {
      MainThread().PumpUntil([] { return true; });
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

}  // namespace

int MergeCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  TMergeRequest request;
  std::string error;
  if (!ParseMergeArgs(args, request, error)) {
    std::fprintf(err, "vidmoor-cli: %s\nTry 'vidmoor-cli --help'.\n", error.c_str());
    return kExitUsage;
  }
  // With --json every input gets one result line: all joined, or all failed with the reason.
  std::optional<TJsonEvents> events;
  if (request.Json) events.emplace(out);
  // Without --json only the exit status is returned, because callers print their own message
  // first.
  const auto failAll = [&events, &request](const std::string& reason) {
    if (!events) return kExitFailed;
    for (const std::string& file : request.Files) events->Failed(file, reason);
    events->Summary();
    return kExitFailed;
  };
  TCliSetup setup;
  if (const int status = PrepareCli(request.Profile, err, setup); status != kExitOk) return status;
  const std::string& programDir = setup.ProgramDir;
  const TCliSettings& settings = setup.Settings;
  const int profileIndex = setup.ProfileIndex;
  const TFormat& profile = setup.Profile();

  // The merged item and its files, as the merge editor leaves them in the list.
  TAVProbe probe;
  // Files get IDs 1 to n and the item gets n + 1. With three files the item is 4, and the join
  // starts numbering at 5.
  std::vector<TTree> files(request.Files.size());
  TTree item;
  item.ID = static_cast<int>(files.size()) + 1;
  item.FilePath = item.FileName = request.Name;
  // The output is named after the whole name, dots included.
  item.OutputBase = request.Name + profile.Extension;
  item.IsMerged = true;
  item.ProfileName = item.EstimatedSize = item.State = kNoProfileText;
  item.ProfileIndex = -1;
  item.Volume = -1;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!DescribeFile(probe, request.Files[i], static_cast<int>(i) + 1, files[i], error)) {
      PrintFailure(err, request.Files[i], error);
      return failAll(request.Files[i] + ": " + error);
    }
    // An unknown, negative duration adds nothing. The item has video or audio when any of its
    // files does.
    item.Duration += std::max<std::int64_t>(files[i].Duration, 0);
    item.HasVideo = item.HasVideo || files[i].HasVideo;
    item.HasAudio = item.HasAudio || files[i].HasAudio;
  }
  if (!ProfileSuitsEntry(item, profile)) {
    std::fprintf(err, "vidmoor-cli: none of the files has video and '%s' is a video profile\n",
                 profile.Name.c_str());
    return failAll("none of the files has video and '" + profile.Name + "' is a video profile");
  }
  ApplyProfileToEntry(item, profile, profileIndex);

  const std::string outputDir = request.OutputDir.value_or(settings.OutputDir);
  std::error_code ec;
  fs::create_directories(outputDir, ec);
  // The folder must exist after creation and allow writing and entering (W_OK | X_OK). ec's
  // message is added only when creation itself failed.
  if (ec || !DirectoryExists(outputDir) || access(outputDir.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(err, "vidmoor-cli: cannot write to the output folder '%s'%s%s\n", outputDir.c_str(),
                 ec ? ": " : "", ec ? ec.message().c_str() : "");
    return failAll("cannot write to the output folder '" + outputDir + "'");
  }

  TJobSettings jobSettings{outputDir, programDir, settings.ClipAccurate, false, false};
  TJobBuilder builder(jobSettings);
  TTranscoder transcoder;
  TJobLists lists;
  // Declared after lists, so its destructor removes the temporaries before lists is gone, on every
  // return below.
  const TTemporaryFiles temporary{lists};
  TNoMessages noMessages;
  TJobQueue queue(transcoder, builder, lists, noMessages);
  // --quiet or --json silences the display. Otherwise a terminal gets a bar, and any other stream
  // gets plain lines.
  TProgressDisplay display(err, request.Quiet || events    ? TProgressDisplay::pmQuiet
                                : isatty(fileno(err)) != 0 ? TProgressDisplay::pmBar
                                                           : TProgressDisplay::pmLines);
  std::vector<std::string> labels;
  int current = -1;
  TPassOutcome outcome;
  bool joining = false;
  // With --json, each first-pass task is named by its input file and the join by the merged name.
  // Otherwise a change of task index ends one display line and begins the next.
  transcoder.OnProgress = [&](TFFBaseComponent*, TProgressInfo* info) {
    if (events) {
      const std::size_t i = static_cast<std::size_t>(info->TaskIndex);
      events->Progress(joining || i >= labels.size() ? request.Name : labels[i], info->CurrentDuration,
                       info->TotalDuration, info->FPS, joining ? "join" : "convert");
      return;
    }
    if (info->TaskIndex != current) {
      display.End();
      current = info->TaskIndex;
      const std::size_t i = static_cast<std::size_t>(current);
      display.Begin(i < labels.size() ? fs::path(labels[i]).filename().string() : request.Name);
    }
    display.Update(info->CurrentDuration, info->TotalDuration);
  };
  // Called from engine threads, hence the lock. A TaskIndex below zero marks the end of the whole
  // run.
  transcoder.OnTerminate = [&outcome](TFFBaseComponent*, const TTerminateInfo& info) {
    std::lock_guard lock(outcome.lock);
    if (info.TaskIndex >= 0)
      outcome.tasks.push_back(info);
    else
      outcome.ended = true;
  };

  std::vector<const TTree*> children;
  for (const TTree& file : files) children.push_back(&file);
  TMergeFirstPass firstPass(queue, lists, probe, programDir);
  // A merge needs one first-pass task per file, so a short count means the queue skipped one.
  if (!firstPass.Queue(item, children) || transcoder.TaskCount() != static_cast<int>(files.size())) {
    // The queue leaves out a file it cannot open; a merge on the command line wants them all.
    const std::size_t failed = static_cast<std::size_t>(std::max(0, transcoder.TaskCount()));
    const std::string& label = failed < request.Files.size() ? request.Files[failed] : request.Name;
    const std::string reason = queue.LastError().empty() ? "cannot be converted" : queue.LastError();
    PrintFailure(err, label, reason);
    return failAll(label + ": " + reason);
  }
  // Labels are set only once queueing has succeeded. RunPass uses them to name failed tasks.
  labels = request.Files;
  if (!RunPass(transcoder, outcome, display, labels, current, err, &error)) return failAll(error);

  // The first pass's tasks must be gone before the join is queued, so that its single task is
  // index 0.
  ClearWhenIdle(transcoder);
  TJoinPass join(transcoder, jobSettings);
  int nextId = item.ID + 1;
  std::vector<std::string> taskItems;
  const bool queued = join.Queue(
      lists.MergeTemp, lists.Merge_ID_LIST,
      [&item](const std::string& id) { return id == std::to_string(item.ID) ? &item : nullptr; }, nextId,
      taskItems);
  // The join must queue exactly one task.
  if (!queued || transcoder.TaskCount() != 1) {
    std::fprintf(err, "vidmoor-cli: Merge Error! %s\n", join.LastError().c_str());
    return failAll("Merge Error! " + join.LastError());
  }
  TOutputOptions output;
  transcoder.GetOutputOptions(0, 0, output);
  labels = {ShownFileName(output.FileName)};
  joining = true;
  const bool joined = RunPass(transcoder, outcome, display, labels, current, err, &error);
  transcoder.ClearTasks();  // closes the output before it is kept or removed
  if (!joined) {
    // The failed join's part file is removed here. The first pass's temporaries go with
    // temporary's destructor.
    RemovePartFile(output.FileName);
    return failAll(error);
  }
  if (events) {
    // Every input is reported as done with the same joined output.
    for (const std::string& file : request.Files) events->Done(file, ShownFileName(output.FileName));
    events->Summary();
  } else {
    std::fprintf(out, "%s\n", ShownFileName(output.FileName).c_str());
    std::fflush(out);
  }
  return kExitOk;
}

}  // namespace vm::cli
