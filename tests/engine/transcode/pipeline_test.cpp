// The run's stages on their threads: the same file as every step in turn, a writer that
// fails mid-stream, a stop while every stage is parked, and hooks in order on one thread.
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "common/main_thread.h"
#include "engine/file_names.h"
#include "support/test_paths.h"
#include "transcode_fixture.h"

using namespace vm;
using namespace vmtest;
namespace fs = std::filesystem;

namespace {

// An output size limit makes the loop check the file after each packet, so every step runs
// in turn in the loop's thread: the reference the stages are held to.
constexpr const char* kInTurn = "fs=2000000000";

TOutputOptions Mpeg4Mp3(const std::string& file, bool inTurn) {
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = file;
  o.VideoCodec = "mpeg4";
  o.AudioCodec = "libmp3lame";
  if (inTurn) o.ExtOptions = kInTurn;
  return o;
}

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Threads of this process now.
int ThreadCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

}  // namespace

TEST_F(TranscodeTest, StagesWriteTheSameFileAsOneThreadAndEndWithTheRun) {
  const int threads = ThreadCount();
  std::string files[2];
  std::vector<std::string> stages[2];
  for (int inTurn = 0; inTurn < 2; ++inTurn) {
    const TOutputOptions o = Mpeg4Mp3(Out(inTurn ? "in-turn.avi" : "staged.avi"), inTurn);
    {
      TTranscoder t;
      const TRunResult r = Convert(Clip2s(), o, &t);
      ASSERT_NE(r.Task(0), nullptr);
      EXPECT_TRUE(r.Task(0)->Finished) << r.Task(0)->ExceptionMsg;
      for (const TStageTime& s : t.Task(0)->StageTimes()) stages[inTurn].push_back(s.name);
    }
    EXPECT_EQ(ThreadCount(), threads) << (inTurn ? "in turn" : "staged");
    files[inTurn] = Bytes(o.FileName);
  }
  const std::vector<std::string> staged{
      "loop",          "read #0",           "decode #0:0 mpeg4",      "decode #0:1 mp3float",
      "pictures #0:0", "encode mpeg4 #0:0", "encode libmp3lame #0:1", "write"};
  EXPECT_EQ(stages[0], staged);
  EXPECT_EQ(stages[1], (std::vector<std::string>{"read, decode, pictures", "encode mpeg4 #0:0",
                                                 "encode libmp3lame #0:1"}));
  ASSERT_GT(files[0].size(), 10000u);
  EXPECT_TRUE(files[0] == files[1]) << files[0].size() << " / " << files[1].size() << " bytes";
}

// The file-size limit of the process refuses writes as a full disk would, here long before
// the end: the writer's failure ends the task with the text the loop gave when it wrote.
TEST_F(TranscodeTest, AWriterFailingMidStreamEndsTheTaskWithItsText) {
  const int threads = ThreadCount();
  for (const bool inTurn : {false, true}) {
    TOutputOptions o = Mpeg4Mp3(Out(inTurn ? "full-in-turn.avi" : "full-staged.avi"), inTurn);
    o.VideoBitrate = 4000000;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const TRunResult r = Convert(Clip2s(), o);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_NE(r.Task(0), nullptr);
    EXPECT_TRUE(r.Task(0)->Exception);
    EXPECT_FALSE(r.Task(0)->Finished);
    EXPECT_EQ(r.Task(0)->ExceptionMsg, DiskWriteErrorText(o.FileName, AVERROR(EFBIG))) << inTurn;
    EXPECT_EQ(ThreadCount(), threads) << inTurn;
  }
}

TEST_F(TranscodeTest, StopWhilePausedEndsEveryStageAndHooksRanInOrderOnOneThread) {
  const std::string source = Generate("transcode-clip-20s.avi",
                                      "-f lavfi -i testsrc=duration=20:size=640x480:rate=25 -f lavfi -i "
                                      "sine=duration=20:sample_rate=44100 -c:v mpeg4 -q:v 3 -c:a libmp3lame");
  TTranscoder t;
  const int task = t.AddTask(source);
  TOutputOptions o = Mpeg4Mp3(Out("paused-stop.avi"), false);
  o.CustomHook = true;
  ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o)) << t.LastError();
  std::mutex hooksLock;  // guards hookThreads and hookFrames
  std::vector<std::thread::id> hookThreads;
  std::vector<int> hookFrames;
  std::atomic<int> frames{0};
  t.OnCustomHook = [&](TFFBaseComponent*, THookInfo* info) {
    {
      std::lock_guard lock(hooksLock);
      hookThreads.push_back(std::this_thread::get_id());
      hookFrames.push_back(info->FrameNumber);
    }
    frames = info->FrameNumber;
    info->Update = false;
  };
  std::atomic<bool> ended{false};
  TTerminateInfo end;
  t.OnTerminate = [&](TFFBaseComponent*, const TTerminateInfo& info) {
    if (info.TaskIndex == 0) end = info;
    if (info.TaskIndex == -1) ended = true;
  };
  t.StartTask(1);
  MainThread().PumpUntil([&] { return frames >= 20; });
  t.Pause();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  MainThread().PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
  t.Stop(true);  // no resume: the parked stages wake to end
  MainThread().PumpUntil([&] { return ended.load(); });
  EXPECT_FALSE(end.Finished);
  EXPECT_FALSE(end.Exception) << end.ExceptionMsg;

  std::lock_guard lock(hooksLock);
  ASSERT_GE(hookFrames.size(), 20u);
  for (std::size_t i = 0; i < hookFrames.size(); ++i) {
    EXPECT_EQ(hookFrames[i], static_cast<int>(i) + 1);
    EXPECT_EQ(hookThreads[i], hookThreads[0]);
  }
  // Every picture the hook saw before the stop reached the file.
  const TProbe p = ProbeFile(o.FileName);
  EXPECT_EQ(p.videoCodec, "mpeg4");
  EXPECT_EQ(p.audioCodec, "mp3");
  EXPECT_NEAR(p.videoFrames, static_cast<int>(hookFrames.size()), 1);
  EXPECT_LT(p.videoFrames, 500);
}

// The hooks run on one of the run's stages: a hook that stops its own task and waits must
// not wait for itself.
TEST_F(TranscodeTest, AHookStoppingItsOwnTaskAndWaitingEndsIt) {
  const int threads = ThreadCount();
  std::atomic<int> calls{0};
  TTerminateInfo end;
  {
    TTranscoder t;
    const int task = t.AddTask(Clip2s());
    TOutputOptions o = Mpeg4Mp3(Out("hook-stop.avi"), false);
    o.CustomHook = true;
    ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o)) << t.LastError();
    t.OnCustomHook = [&](TFFBaseComponent*, THookInfo* info) {
      info->Update = false;
      if (++calls == 10) t.Stop(true);
    };
    std::atomic<bool> ended{false};
    t.OnTerminate = [&](TFFBaseComponent*, const TTerminateInfo& info) {
      if (info.TaskIndex == 0) end = info;
      if (info.TaskIndex == -1) ended = true;
    };
    t.StartTask(1);
    MainThread().PumpUntil([&] { return ended.load(); });
  }
  EXPECT_FALSE(end.Finished);
  EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
  EXPECT_GE(calls, 10);
  EXPECT_LT(calls, 40);
  EXPECT_EQ(ThreadCount(), threads);
}
