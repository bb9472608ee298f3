// Tasks converting side by side: both finish complete, and pause and stop reach both.
#include <atomic>
#include <chrono>
#include <mutex>

#include "common/main_thread.h"
#include "support/test_paths.h"
#include "transcode_fixture.h"

using namespace vm;
using namespace vmtest;

namespace {

// A hook set to true turns on CustomHook, which the pause test relies on to count frames through
// OnCustomHook.
TOutputOptions Mpeg4(const std::string& file, bool hook) {
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = file;
  o.VideoCodec = "mpeg4";
  o.AudioCodec = "mp2";
  o.CustomHook = hook;
  return o;
}

// Pumps the main thread for a fixed time on the steady clock so that callbacks queued from workers
// are delivered.
void PumpFor(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  MainThread().PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
}

}  // namespace

TEST_F(TranscodeTest, TwoTasksAtOnceBothComplete) {
  TTranscoder t;
  for (const char* name : {"both-a.avi", "both-b.avi"}) {
    const int task = t.AddTask(Clip2s());
    TOutputOptions o = Mpeg4(Out(name), false);
    ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o)) << t.LastError();
  }
  // Three events are expected: one per task and a final one whose TaskIndex is -1.
  const TRunResult result = Run(t, 2);
  ASSERT_EQ(result.events.size(), 3u);
  EXPECT_EQ(result.events.back().TaskIndex, -1);
  for (int task : {0, 1}) {
    ASSERT_NE(result.Task(task), nullptr);
    EXPECT_TRUE(result.Task(task)->Finished);
    EXPECT_FALSE(result.Task(task)->Exception) << result.Task(task)->ExceptionMsg;
    const TProbe p = ProbeFile(Out(task == 0 ? "both-a.avi" : "both-b.avi"));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.videoCodec, "mpeg4");
    EXPECT_EQ(p.audioCodec, "mp2");
    // A 2-second clip is expected to give about 50 frames and a 2-second duration in each output.
    EXPECT_NEAR(p.videoFrames, 50, 1);
    EXPECT_NEAR(p.duration, 2.0, 0.1);
  }
}

TEST_F(TranscodeTest, PauseAndStopReachBothRunningTasks) {
  const std::string source = Generate("transcode-clip-20s.avi",
                                      "-f lavfi -i testsrc=duration=20:size=640x480:rate=25 -f lavfi -i "
                                      "sine=duration=20:sample_rate=44100 -c:v mpeg4 -q:v 3 -c:a libmp3lame");
  TTranscoder t;
  for (const char* name : {"held-a.avi", "held-b.avi", "held-c.avi"}) {
    const int task = t.AddTask(source);
    TOutputOptions o = Mpeg4(Out(name), true);
    ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o)) << t.LastError();
  }
  std::atomic<int> frames[3] = {0, 0, 0};
  // The hook runs off the main thread, which is why the counters are atomic.
  t.OnCustomHook = [&](TFFBaseComponent*, THookInfo* info) {
    frames[info->TaskIndex] = info->FrameNumber;
    info->Update = false;
  };
  std::mutex eventsLock;  // guards events
  std::vector<TTerminateInfo> events;
  t.OnTerminate = [&](TFFBaseComponent*, const TTerminateInfo& info) {
    std::lock_guard lock(eventsLock);
    events.push_back(info);
  };
  auto eventCount = [&] {
    std::lock_guard lock(eventsLock);
    return events.size();
  };
  t.StartTask(2);
  // Both convert before either has ended; the third waits for a free place.
  MainThread().PumpUntil([&] { return (frames[0] >= 3 && frames[1] >= 3) || eventCount() > 0; });
  ASSERT_EQ(eventCount(), 0u);
  EXPECT_EQ(frames[2], 0);

  t.Pause();
  EXPECT_TRUE(t.Task(0)->Suspended());
  EXPECT_TRUE(t.Task(1)->Suspended());
  // The first 300 ms let the frames already in progress finish; the counts must then stay fixed
  // for the next 700 ms.
  PumpFor(300);  // the frames in hand are finished
  const int held[2] = {frames[0], frames[1]};
  PumpFor(700);
  EXPECT_EQ(frames[0], held[0]);
  EXPECT_EQ(frames[1], held[1]);
  // The source has 500 frames (20 s at 25 fps), so staying below 500 shows neither task had
  // finished.
  EXPECT_LT(held[0], 500);
  EXPECT_LT(held[1], 500);

  t.Resume();
  MainThread().PumpUntil([&] { return frames[0] > held[0] && frames[1] > held[1]; });
  // Stop yields four events: one per task, none Finished and none with an Exception, then the
  // final -1.
  t.Stop(true);
  MainThread().PumpUntil([&] { return eventCount() == 4; });
  std::lock_guard lock(eventsLock);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events.back().TaskIndex, -1);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(events[i].Finished) << "task " << events[i].TaskIndex;
    EXPECT_FALSE(events[i].Exception) << events[i].ExceptionMsg;
  }
  EXPECT_EQ(frames[2], 0);  // stopped before it began
  EXPECT_LT(frames[0], 500);
  EXPECT_LT(frames[1], 500);
}
