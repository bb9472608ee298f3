// "vidmoor-cli convert": every file becomes one list entry with the chosen profile and the
// command line's settings, is queued through the job builder and converted on its own.
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_settings.h"
#include "cli/cli_setup.h"
#include "cli/failure_line.h"
#include "cli/file_entry.h"
#include "cli/progress_display.h"
#include "common/main_thread.h"
#include "common/program_dir.h"
#include "workspace/catalogue/apply_profile.h"
#include "workspace/catalogue/profile_catalogue.h"
#include "workspace/jobs/job_queue.h"

namespace vm::cli {
namespace {

namespace fs = std::filesystem;

// The queue's warning box has no place on a command line: its callers print the engine's
// message instead.
struct TNoMessages : TJobMessages {
  void Warning(const std::string&) override {}
};

// Settings that only a video profile can use.
std::string VideoOnlyOption(const TConvertRequest& r) {
  if (r.Width) return "--size";
  if (r.VideoBitrate) return "--vb";
  if (r.FrameRate) return "--rate";
  if (r.VideoCodec) return "--vcodec";
  if (r.Aspect) return "--aspect";
  if (r.Crop) return "--crop";
  for (const TEffectKind& kind : EffectKinds())
    if (r.Effects.Values.*kind.Value != 0) return kind.Option;
  return "";
}

// The command line's settings over the profile's, as the profile settings window would set
// them. False with a message when they do not fit this file.
bool ApplyRequest(const TConvertRequest& r, TTree& e, std::string& error) {
  if (r.Width) {
    e.Width = *r.Width;
    e.Height = *r.Height;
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
    if (e.Duration > 0 && e.ClipStart >= e.Duration) {
      error = "--start lies beyond the end of the file";
      return false;
    }
    e.ClipOn = true;
  }
  if (r.Crop) {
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
  return ApplyEffectRequest(r.Effects, e, error);
}

// What the engine reported for the one task of a run.
struct TRunOutcome {
  std::mutex lock;  // guards the fields below: the engine reports from its own threads
  bool ended = false;
  TTerminateInfo task;
};

// An output that did not reach its end must not stay behind looking like a finished file.
void DiscardOutput(const std::string& fileName) {
  std::error_code ec;
  fs::remove(fileName, ec);
}

}  // namespace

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
  if (const std::string option = VideoOnlyOption(request); !option.empty() && !profile.HasVideo()) {
    std::fprintf(err, "vidmoor-cli: %s needs a video profile; '%s' makes audio only\n", option.c_str(),
                 profile.Name.c_str());
    return kExitUsage;
  }

  const std::string outputDir = request.OutputDir.value_or(settings.OutputDir);
  std::error_code ec;
  fs::create_directories(outputDir, ec);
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
  TProgressDisplay display(err, request.Quiet              ? TProgressDisplay::pmQuiet
                                : isatty(fileno(err)) != 0 ? TProgressDisplay::pmBar
                                                           : TProgressDisplay::pmLines);
  TRunOutcome outcome;
  transcoder.OnProgress = [&display](TFFBaseComponent*, TProgressInfo* info) {
    display.Update(info->CurrentDuration, info->TotalDuration);
  };
  transcoder.OnTerminate = [&outcome](TFFBaseComponent*, const TTerminateInfo& info) {
    std::lock_guard lock(outcome.lock);
    if (info.TaskIndex >= 0)
      outcome.task = info;
    else
      outcome.ended = true;
  };

  TCliEffects effects;
  if (!effects.Prepare(request.Effects, programDir)) {
    std::fprintf(err, "vidmoor-cli: Can not find required files, please reinstall!\n");
    return kExitFailed;
  }
  const TTree* hooked = nullptr;  // the entry being converted; set before its run starts
  transcoder.OnCustomHook = [&effects, &hooked](TFFBaseComponent*, THookInfo* info) {
    if (info && info->Bitmap && hooked) effects.Apply(*info->Bitmap, *hooked);
  };

  TAVProbe probe;
  int failed = 0;
  for (std::size_t i = 0; i < request.Files.size() && !Interrupted(); ++i) {
    const std::string& path = request.Files[i];
    TTree entry;
    if (!DescribeFile(probe, path, static_cast<int>(i) + 1, entry, error)) {
      PrintFailure(err, path, error);
      ++failed;
      continue;
    }
    if (!ProfileSuitsEntry(entry, profile)) {
      std::fprintf(err, "%s: the file has no video and '%s' is a video profile; skipped\n", path.c_str(),
                   profile.Name.c_str());
      ++failed;
      continue;
    }
    ApplyProfileToEntry(entry, profile, profileIndex);
    if (!ApplyRequest(request, entry, error)) {
      PrintFailure(err, path, error);
      ++failed;
      continue;
    }

    transcoder.ClearTasks();
    const int task = queue.QueueInput(-1, builder.BuildInputOptions(entry), true);
    TOutputOptions output;
    if (task < 0 || !builder.BuildOutputOptions(entry, output) || !queue.QueueOutput(task, output, entry)) {
      PrintFailure(err, path, queue.LastError());
      ++failed;
      continue;
    }

    {
      std::lock_guard lock(outcome.lock);
      outcome.ended = false;
      outcome.task = TTerminateInfo{};
    }
    effects.StartEntry(entry);
    hooked = &entry;
    display.Begin(entry.FileName);
    transcoder.StartTask(1);
    auto ended = [&outcome] {
      std::lock_guard lock(outcome.lock);
      return outcome.ended;
    };
    MainThread().PumpUntil([&] { return Interrupted() || ended(); });
    if (!ended()) {
      transcoder.Stop(true);
      MainThread().PumpUntil(ended);
    }
    display.End();
    transcoder.ClearTasks();  // closes the output before it is kept or removed

    std::lock_guard lock(outcome.lock);
    if (outcome.task.Finished && !outcome.task.Exception && !Interrupted()) {
      std::fprintf(out, "%s\n", output.FileName.c_str());
      std::fflush(out);
      continue;
    }
    DiscardOutput(output.FileName);
    ++failed;
    if (outcome.task.Exception)
      PrintFailure(err, path, outcome.task.ExceptionMsg);
    else
      std::fprintf(err, "%s: stopped; the unfinished output was removed\n", path.c_str());
  }
  if (Interrupted()) return kExitFailed;
  return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace vm::cli
