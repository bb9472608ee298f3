// vidmoor-bench: converts one file with the engine, for timing against the ffmpeg tool.
//   vidmoor-bench -i IN [-f FMT] [-vcodec C] [-acodec C] [-s WxH] [-r RATE] [-vb BPS] [-ab BPS]
//                 [-ar HZ] [-ac N] [-vpre PRESET] [-vn] [-an] [--stages] OUT
// --stages prints each stage's seconds at work and CPU seconds after the run: the stage
// that works all the time limits the job.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/main_thread.h"
#include "common/program_dir.h"
#include "engine/ffmpeg_loader.h"
#include "engine/transcode/transcoder.h"

using namespace vm;

int main(int argc, char** argv) {
  std::string input;
  TOutputOptions o;
  InitOutputOptions(o);
  bool stages = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "-i")
      input = next();
    else if (a == "-f")
      o.FileFormat = next();
    else if (a == "-vcodec")
      o.VideoCodec = next();
    else if (a == "-acodec")
      o.AudioCodec = next();
    else if (a == "-s")
      o.FrameSize = next();
    else if (a == "-r")
      o.FrameRate = next();
    else if (a == "-vb")
      o.VideoBitrate = std::atoi(next().c_str());
    else if (a == "-ab")
      o.AudioBitrate = std::atoi(next().c_str());
    else if (a == "-ar")
      o.AudioSampleRate = std::atoi(next().c_str());
    else if (a == "-ac")
      o.AudioChannels = std::atoi(next().c_str());
    else if (a == "-vpre")
      o.VideoPreset = next();
    else if (a == "-vn")
      o.DisableVideo = true;
    else if (a == "-an")
      o.DisableAudio = true;
    else if (a == "--stages")
      stages = true;
    else
      o.FileName = a;
  }
  if (input.empty() || o.FileName.empty()) {
    std::fprintf(stderr, "usage: vidmoor-bench -i IN [options] OUT\n");
    return 2;
  }
  TTranscoder t;
  if (!t.LoadAVLib(ProgramDir() + "LibAV")) {
    std::fprintf(stderr, "%s\n", t.LastError().c_str());
    return 1;
  }
  const int task = t.AddTask(input);
  if (task < 0 || !t.SetOutputFile(task, o.FileName, &o)) {
    std::fprintf(stderr, "%s\n", t.LastError().c_str());
    return 1;
  }
  t.SetProgressInterval(1000);
  t.OnProgress = [](TFFBaseComponent*, TProgressInfo* p) {
    if (p->TotalDuration > 0)
      std::fprintf(stderr, "\r%3d%%", static_cast<int>(p->CurrentDuration * 100 / p->TotalDuration));
  };
  std::atomic<bool> failed{false}, ended{false};
  t.OnTerminate = [&](TFFBaseComponent*, const TTerminateInfo& info) {
    if (info.Exception) {
      std::fprintf(stderr, "\n%s\n", info.ExceptionMsg.c_str());
      failed = true;
    }
    if (info.TaskIndex == -1) ended = true;
  };
  // On a thread of its own, as the program and the CLI run a task.
  t.StartTask(1);
  MainThread().PumpUntil([&] { return ended.load(); });
  std::fprintf(stderr, "\n");
  if (stages && t.Task(task))
    for (const TStageTime& s : t.Task(task)->StageTimes())
      std::fprintf(stderr, "%-28s busy %7.2f s  cpu %7.2f s\n", s.name.c_str(), s.busySeconds, s.cpuSeconds);
  return failed ? 1 : 0;
}
