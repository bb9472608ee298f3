// "vidmoor-cli convert": every file becomes one list entry with the chosen profile and the
// command line's settings, is queued through the job builder and converted on its own.
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/auto_crop.h"
#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_settings.h"
#include "cli/cli_setup.h"
#include "cli/failure_line.h"
#include "cli/file_entry.h"
#include "cli/json_events.h"
#include "cli/progress_display.h"
#include "common/main_thread.h"
#include "common/program_dir.h"
#include "common/text_format.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/audio_track_choice.h"
#include "core/catalogue/profile_catalogue.h"
#include "core/jobs/job_queue.h"
#include "core/jobs/output_check.h"
#include "core/jobs/part_file.h"
#include "core/jobs/stream_fit.h"
#include "core/run/run_progress.h"
#include "engine/audio_tracks.h"

namespace vm::cli {
namespace {

namespace fs = std::filesystem;

// The queue's warning box has no place on a command line: its callers print the engine's
// message instead.
struct TNoMessages : TJobMessages {
  // Warnings are dropped; failures still reach the user through LastError and the engine's
  // terminate info.
  void Warning(const std::string&) override {}
};

// Settings that only a video profile can use.
std::string VideoOnlyOption(const TConvertRequest& r) {
  // Returns the first video-only option given, checked in this order; "" means none. Any effect
  // with a nonzero value counts.
  if (r.Width) return "--size";
  if (r.VideoBitrate) return "--vb";
  if (r.FrameRate) return "--rate";
  if (r.VideoCodec) return "--vcodec";
  if (r.Aspect) return "--aspect";
  if (r.Crop || r.CropAuto) return "--crop";
  if (r.TargetSize) return "--target-size";
  for (const TEffectKind& kind : EffectKinds())
    if (r.Effects.Values.*kind.Value != 0) return kind.Option;
  return "";
}

// The command line's settings over the profile's, as the profile settings window would set
// them. False with a message when they do not fit this file.
bool ApplyRequest(const TConvertRequest& r, TTree& e, std::string& error) {
  // Height is dereferenced whenever Width is set, so the parser must set both together. UserSize
  // marks the size as chosen on the command line rather than taken from the profile.
  if (r.Width) {
    e.Width = *r.Width;
    e.Height = *r.Height;
    e.UserSize = true;
  }
  if (r.VideoBitrate) e.VideoBitrate = *r.VideoBitrate;
  if (r.AudioBitrate) e.AudioBitrate = *r.AudioBitrate;
  if (r.FrameRate) e.FrameRate = *r.FrameRate;
  if (r.SampleRate) e.SampleRate = *r.SampleRate;
  if (r.Channels) e.Channels = *r.Channels;
  if (r.VideoCodec) e.VideoEncoder = *r.VideoCodec;
  if (r.AudioCodec) e.AudioEncoder = *r.AudioCodec;
  if (r.Aspect) e.Aspect = *r.Aspect;
  if (r.Volume) e.Volume = *r.Volume;
  if (r.KeepHdr) e.KeepHdr = *r.KeepHdr;
  if (r.TargetSize) e.TargetSize = *r.TargetSize;
  // A track number above the file's track count is refused: --audio-track 3 on a file with 2
  // tracks gives "the file has no audio track 3 (it has 2)". The value -1 (all tracks) is never
  // above the count and passes.
  if (r.AudioTrack) {
    if (const int count = AudioTrackCount(e); *r.AudioTrack > count) {
      error = "the file has no audio track " + std::to_string(*r.AudioTrack) + " (it has " +
              std::to_string(count) + ")";
      return false;
    }
    e.AudioTrack = *r.AudioTrack;
  }
  if (r.Subtitles) e.SubtitlesOff = !*r.Subtitles;
  if (r.CopyStreams) e.CopyStreams = *r.CopyStreams;
  // A clip without --start begins at 0, and one without --end ends at the file's duration. For
  // example, --start 10 on a 60 s file gives ClipStart 10,000,000 and ClipEnd 60,000,000
  // microseconds.
  if (r.Start || r.End) {
    e.ClipStart = r.Start.value_or(0);
    if (r.End) {
      e.ClipEnd = *r.End;
    } else if (e.Duration > 0) {
      e.ClipEnd = e.Duration;
    } else {
      error = "the file's length is unknown; give --end as well";
      return false;
    }
    // This check needs a known duration; with an unknown duration the start is accepted as given.
    if (e.Duration > 0 && e.ClipStart >= e.Duration) {
      error = "--start lies beyond the end of the file";
      return false;
    }
    e.ClipOn = true;
  }
  if (r.Crop) {
    // Only the right and bottom edges are compared with the source size: 0:0:1920:1080 fits a
    // 1920x1080 picture, while 0:0:1921:1080 is refused.
    if (r.Crop->Right > e.SourceWidth || r.Crop->Bottom > e.SourceHeight) {
      error = "the crop " + std::to_string(r.Crop->Left) + ":" + std::to_string(r.Crop->Top) + ":" +
              std::to_string(r.Crop->Right) + ":" + std::to_string(r.Crop->Bottom) + " lies outside the " +
              std::to_string(e.SourceWidth) + "x" + std::to_string(e.SourceHeight) + " picture";
      return false;
    }
    e.CropOn = true;
    e.EdgeLeft = r.Crop->Left;
    e.EdgeTop = r.Crop->Top;
    e.EdgeRight = r.Crop->Right;
    e.EdgeBottom = r.Crop->Bottom;
  }
  // Effects are applied last, so their error is the one returned when everything else fits.
  return ApplyEffectRequest(r.Effects, e, error);
}

// What the engine reported, task by task, in the order the tasks ended.
struct TRunOutcome {
  std::mutex lock;  // guards the fields below: the engine reports from its own threads
  // Set when the engine reports the end of the whole run, which arrives with a negative TaskIndex.
  bool ended = false;
  // Results of single tasks, appended by the engine threads and drained by the main loop.
  std::deque<TTerminateInfo> tasks;
};

// One file of the run: its entry, its effects (old film keeps per-file scratch lines) and
// its output.
struct TFileJob {
  std::string path;
  TTree entry;
  TCliEffects effects;
  std::string output;
  bool reported = false;  // its end was told
};

// hardware_concurrency may report 0 when the count is unknown, so at least 1 is returned.
int CoreCount() {
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// An output that did not reach its end must not stay behind: its temporary file goes.
void DiscardOutput(const std::string& fileName) {
  // Only the temporary part file of the output name is removed; an output already renamed to its
  // final name stays.
  RemovePartFile(PartFileName(fileName));
}

}  // namespace

// Parses the arguments and prepares the libraries, catalogue and profile. It then checks the
// request against the profile and the output folder before any file is probed. Each file then
// becomes one queued task, and all tasks run in a single transcoder run with jobs workers while
// the main thread reports the results. Usage errors return 2; any failed, skipped or interrupted
// file gives 1.
int ConvertCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  TConvertRequest request;
  std::string error;
  if (!ParseConvertArgs(args, request, error)) {
    std::fprintf(err, "vidmoor-cli: %s\nTry 'vidmoor-cli --help'.\n", error.c_str());
    return kExitUsage;
  }
  TCliSetup setup;
  if (const int status = PrepareCli(request.Profile, err, setup); status != kExitOk) return status;
  const std::string& programDir = setup.ProgramDir;
  const TCliSettings& settings = setup.Settings;
  const int profileIndex = setup.ProfileIndex;
  const TFormat& profile = setup.Profile();
  // Video-only options with an audio-only profile are refused up front, naming the first one
  // found, rather than failing file by file.
  if (const std::string option = VideoOnlyOption(request); !option.empty() && !profile.HasVideo()) {
    std::fprintf(err, "vidmoor-cli: %s needs a video profile; '%s' makes audio only\n", option.c_str(),
                 profile.Name.c_str());
    return kExitUsage;
  }
  // --audio-track all is accepted only for a profile extension that holds several audio tracks.
  if (request.AudioTrack == kAllAudioTracks && !KeepsSeveralAudioTracks(LowerCase(profile.Extension))) {
    std::fprintf(err, "vidmoor-cli: --audio-track all needs an MKV or MP4 profile; '%s' keeps one track\n",
                 profile.Name.c_str());
    return kExitUsage;
  }

  const std::string outputDir = request.OutputDir.value_or(settings.OutputDir);
  std::error_code ec;
  fs::create_directories(outputDir, ec);
  // The folder must exist after creation and be both writable and searchable, since every output
  // is created inside it.
  if (ec || !DirectoryExists(outputDir) || access(outputDir.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(err, "vidmoor-cli: cannot write to the output folder '%s'%s%s\n", outputDir.c_str(),
                 ec ? ": " : "", ec ? ec.message().c_str() : "");
    return kExitFailed;
  }

  TJobBuilder builder({outputDir, programDir, settings.ClipAccurate, false, false});
  TTranscoder transcoder;
  TJobLists lists;
  TNoMessages noMessages;
  TJobQueue queue(transcoder, builder, lists, noMessages);
  // With --json, progress goes to standard output as events instead of a bar.
  std::optional<TJsonEvents> events;
  if (request.Json) events.emplace(out);
  // --quiet or --json silences the display; otherwise a terminal on err gets a bar, and anything
  // else, such as a log file, gets plain lines.
  TProgressDisplay display(err, request.Quiet || events    ? TProgressDisplay::pmQuiet
                                : isatty(fileno(err)) != 0 ? TProgressDisplay::pmBar
                                                           : TProgressDisplay::pmLines);
  int jobs = request.Jobs;
  // A larger -j is cut to the core count, e.g. -j 16 on 8 cores runs 8 at once; the note is
  // skipped with --quiet.
  if (const int cores = CoreCount(); jobs > cores) {
    if (!request.Quiet)
      std::fprintf(err, "vidmoor-cli: -j %d is more than the %d cores; converting %d at once\n", jobs, cores,
                   cores);
    jobs = cores;
  }

  // The effects are prepared once before any file, so missing effect files stop the command before
  // probing. The per-file Prepare below does not check its result.
  if (TCliEffects overlay; !overlay.Prepare(request.Effects, programDir)) {
    std::fprintf(err, "vidmoor-cli: Can not find required files, please reinstall!\n");
    return kExitFailed;
  }

  // Every file that can be converted becomes one task of a single run.
  TAVProbe probe;
  int failed = 0;
  std::vector<std::unique_ptr<TFileJob>> files;  // by task index
  // Each file is probed, checked against the profile, given the request's settings and queued. A
  // file that fails any step counts as failed and the rest go on; an interrupt stops further files
  // from being queued.
  for (std::size_t i = 0; i < request.Files.size() && !Interrupted(); ++i) {
    const std::string& path = request.Files[i];
    auto job = std::make_unique<TFileJob>();
    job->path = path;
    TTree& entry = job->entry;
    // The entry's number is the file's 1-based position on the command line.
    if (!DescribeFile(probe, path, static_cast<int>(i) + 1, entry, error)) {
      PrintFailure(err, path, error);
      if (events) events->Failed(path, error);
      ++failed;
      continue;
    }
    probe.Close();
    if (!ProfileSuitsEntry(entry, profile)) {
      std::fprintf(err, "%s: the file has no video and '%s' is a video profile; skipped\n", path.c_str(),
                   profile.Name.c_str());
      if (events)
        events->Skipped(path, "the file has no video and '" + profile.Name + "' is a video profile");
      ++failed;
      continue;
    }
    // The profile is applied first and the command line's settings over it, so an explicit option
    // wins over the profile's value.
    ApplyProfileToEntry(entry, profile, profileIndex);
    if (!ApplyRequest(request, entry, error)) {
      PrintFailure(err, path, error);
      if (events) events->Failed(path, error);
      ++failed;
      continue;
    }
    // Auto crop runs after ApplyRequest and, unless --quiet is given, reports the crop it chose to
    // err.
    if (request.CropAuto) {
      std::string found;
      if (!ApplyAutoCrop(path, entry, found, error)) {
        PrintFailure(err, path, error);
        if (events) events->Failed(path, error);
        ++failed;
        continue;
      }
      if (!request.Quiet) std::fprintf(err, "%s: %s\n", path.c_str(), found.c_str());
    }
    job->effects.Prepare(request.Effects, programDir);  // opened once above already
    const int task = queue.QueueInput(-1, builder.BuildInputOptions(entry), true);
    TOutputOptions output;
    const bool built = task >= 0 && builder.BuildOutputOptions(entry, output);
    // Streams that already fit are switched to copying only once the output options have been
    // built.
    if (built) CopyFittingStreams(entry, builder.Settings, output);
    if (!built || !queue.QueueOutput(task, output, entry)) {
      PrintFailure(err, path, queue.LastError());
      if (events) events->Failed(path, queue.LastError());
      ++failed;
      continue;
    }
    // The output name is kept so it can be printed on success and its part file removed otherwise.
    job->output = output.FileName;
    job->effects.StartEntry(entry);
    files.push_back(std::move(job));
  }

  TRunOutcome outcome;
  TRunProgress bars;
  bars.Start(static_cast<int>(files.size()), jobs);
  int shownTask = -1;
  const std::string allFiles = std::to_string(files.size()) + " files, " + std::to_string(jobs) + " at once";
  // Progress for an index outside files is ignored. With one job the display shows one file at a
  // time and restarts when another task's progress arrives; with several jobs it shows the overall
  // value from bars.
  transcoder.OnProgress = [&](TFFBaseComponent*, TProgressInfo* info) {
    if (!info || info->TaskIndex < 0 || info->TaskIndex >= static_cast<int>(files.size())) return;
    if (events) {
      events->Progress(files[static_cast<std::size_t>(info->TaskIndex)]->path, info->CurrentDuration,
                       info->TotalDuration, info->FPS);
      return;
    }
    if (jobs == 1) {
      if (info->TaskIndex != shownTask) {
        if (shownTask >= 0) display.End();
        shownTask = info->TaskIndex;
        display.Begin(files[static_cast<std::size_t>(shownTask)]->entry.FileName);
      }
      display.Update(info->CurrentDuration, info->TotalDuration);
      return;
    }
    // A negative percent is not reported to bars.
    const int percent = ProgressPercent(info->CurrentDuration, info->TotalDuration);
    if (percent >= 0) bars.Report(info->TaskIndex, percent);
    display.Update(bars.Overall(), 100);
  };
  TOutputCheck check;
  check.Prepare(transcoder);
  // Each result is passed through the output check and then queued under the lock; a negative
  // TaskIndex marks the end of the run instead.
  transcoder.OnTerminate = [&outcome, &check](TFFBaseComponent*, const TTerminateInfo& info) {
    TTerminateInfo checked = info;
    check.Settle(checked);
    std::lock_guard lock(outcome.lock);
    if (checked.TaskIndex >= 0)
      outcome.tasks.push_back(checked);
    else
      outcome.ended = true;
  };
  // The hook runs on the workers, one call at a time; the entries do not change meanwhile.
  transcoder.OnCustomHook = [&files](TFFBaseComponent*, THookInfo* info) {
    if (!info || !info->Bitmap || info->TaskIndex < 0 || info->TaskIndex >= static_cast<int>(files.size()))
      return;
    TFileJob& job = *files[static_cast<std::size_t>(info->TaskIndex)];
    job.effects.Apply(*info->Bitmap, job.entry);
  };

  // Nothing runs when no file could be queued or an interrupt arrived while queueing.
  if (!files.empty() && !Interrupted()) {
    if (jobs > 1) display.Begin(allFiles);
    transcoder.StartTask(jobs);
    bool stopping = false;
    bool ended = false;
    while (!ended) {
      std::deque<TTerminateInfo> tasks;
      // The main thread pumps until one of three things happens: an interrupt not yet acted on,
      // the end of the run, or a task result.
      MainThread().PumpUntil([&] {
        std::lock_guard lock(outcome.lock);
        return (Interrupted() && !stopping) || outcome.ended || !outcome.tasks.empty();
      });
      // Stop is requested only once, however long the interrupt stays set.
      if (Interrupted() && !stopping) {
        stopping = true;
        transcoder.Stop(true);
      }
      {
        std::lock_guard lock(outcome.lock);
        // Pending results are taken in one swap and handled after the lock is released, so the
        // engine threads never wait on printing.
        tasks.swap(outcome.tasks);
        ended = outcome.ended && outcome.tasks.empty();
      }
      for (const TTerminateInfo& info : tasks) {
        TFileJob& job = *files[static_cast<std::size_t>(info.TaskIndex)];
        job.reported = true;
        bars.Ended(info.TaskIndex);
        if (jobs > 1) display.Update(bars.Overall(), 100);
        // A task that ended and passed its check has its final name, stopped or not.
        if (info.Finished && !info.Exception) {
          // On success the path goes to out, or a done event with --json, and is flushed at once
          // so a reader of the pipe sees each output as it finishes.
          if (jobs == 1) display.End();
          if (!info.Note.empty() && !request.Quiet && !events)
            std::fprintf(err, "%s: %s\n", job.path.c_str(), info.Note.c_str());
          if (events) {
            events->Done(job.path, job.output, info.Note);
          } else {
            std::fprintf(out, "%s\n", job.output.c_str());
            std::fflush(out);
          }
          continue;
        }
        // On failure or stop the part file is removed and the file counts as failed.
        display.End();
        DiscardOutput(job.output);
        ++failed;
        if (info.Exception)
          PrintFailure(err, job.path, info.ExceptionMsg);
        else
          std::fprintf(err, "%s: stopped; the unfinished output was removed\n", job.path.c_str());
        if (events) events->Failed(job.path, info.Exception ? info.ExceptionMsg : "stopped");
      }
    }
    display.End();
  }
  transcoder.ClearTasks();
  // Tasks that never started (interrupted while queueing, or before their turn) leave their
  // temporary files; a finished output has its final name already.
  for (const auto& job : files) DiscardOutput(job->output);
  if (events) {
    // With --json, every file whose end was never reported is marked as stopped before the
    // summary, so each queued file gets a result.
    for (const auto& job : files)
      if (!job->reported) events->Failed(job->path, "stopped");
    events->Summary();
  }
  // An interrupt gives 1 even when every started file succeeded.
  if (Interrupted()) return kExitFailed;
  return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace vm::cli
