// The component's events are true: no event from a task that was never added, handlers that
// may be cleared while workers raise them, bad indexes, worker priorities and the Preview route.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "common/main_thread.h"
#include "support/test_paths.h"
#include "transcode_fixture.h"

using namespace vm;
using namespace vmtest;

namespace {

TOutputOptions Mpeg4(const std::string& file, bool hook = false) {
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = file;
  o.VideoCodec = "mpeg4";
  o.DisableAudio = true;
  o.CustomHook = hook;
  return o;
}

std::string TinyClip() {
  return Generate("transcode-tiny.avi", "-f lavfi -i testsrc=duration=0.4:size=64x48:rate=25 -c:v mpeg4 -an");
}

std::string LongClip() {
  return Generate("transcode-clip-20s.avi",
                  "-f lavfi -i testsrc=duration=20:size=640x480:rate=25 -f lavfi -i "
                  "sine=duration=20:sample_rate=44100 -c:v mpeg4 -q:v 3 -c:a libmp3lame");
}

// Builds one task of input -> output, asserting that it was accepted.
void AddJob(TTranscoder& t, const std::string& input, const TOutputOptions& o) {
  const int task = t.AddTask(input);
  ASSERT_GE(task, 0) << t.LastError();
  ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o)) << t.LastError();
}

}  // namespace

TEST_F(TranscodeTest, AFailedAddTaskRaisesNoEvent) {
  TTranscoder t;
  std::atomic<int> events{0};
  t.OnTerminate = [&](TFFBaseComponent*, const TTerminateInfo&) { ++events; };
  EXPECT_EQ(t.AddTask(Out("missing.avi")), -1);
  // The refused task and its threads are gone when the call returns.
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(t.AllDone());

  AddJob(t, TinyClip(), Mpeg4(Out("after.avi")));
  const TRunResult r = Run(t, 1);
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[0].TaskIndex, 0);
  EXPECT_TRUE(r.events[0].Finished);
  EXPECT_EQ(r.events[1].TaskIndex, -1);
}

TEST_F(TranscodeTest, BadTaskIndexesAreReportedNotThrown) {
  TTranscoder t;
  AddJob(t, TinyClip(), Mpeg4(Out("bad-index.avi")));
  for (const int index : {-1, 1, 7}) {
    const std::string error = "List index out of bounds (" + std::to_string(index) + ")";
    const TOutputOptions o = Mpeg4(Out("never.avi"));
    EXPECT_FALSE(t.AddInputFile(index, TinyClip())) << index;
    EXPECT_EQ(t.LastError(), error);
    EXPECT_FALSE(t.SetOutputFile(index, o.FileName, &o)) << index;
    EXPECT_EQ(t.LastError(), error);
    TOutputOptions back;
    back.Tag = 5;
    back.FileName = "stale";
    t.GetOutputOptions(index, 0, back);
    EXPECT_EQ(back.Tag, 0) << index;
    EXPECT_EQ(back.FileName, "") << index;
    t.RemoveTask(index);
    EXPECT_EQ(t.TaskCount(), 1) << index;
  }
  TOutputOptions back;
  t.GetOutputOptions(0, 3, back);  // an output the task does not have
  EXPECT_EQ(back.FileName, "");
}

TEST_F(TranscodeTest, TheFinalHandlerMayClearTheListOfARunInTheCallersThread) {
  TTranscoder t;
  AddJob(t, TinyClip(), Mpeg4(Out("inline0.avi")));
  AddJob(t, TinyClip(), Mpeg4(Out("inline1.avi")));
  int tasks = 0, finals = 0;
  t.OnTerminate = [&](TFFBaseComponent*, const TTerminateInfo& info) {
    if (info.TaskIndex >= 0) {
      ++tasks;
      return;
    }
    ++finals;
    t.ClearTasks();  // frees both tasks; the run must not touch them afterwards
  };
  t.StartTask(0);
  EXPECT_EQ(tasks, 2);
  EXPECT_EQ(finals, 1);
  EXPECT_EQ(t.TaskCount(), 0);
  EXPECT_FALSE(t.Working());
  EXPECT_GT(ProbeFile(Out("inline1.avi")).videoFrames, 0);
}

TEST_F(TranscodeTest, HandlersClearedWhileFramesFlowAreNeverCalledAgain) {
  TTranscoder t;
  t.SetTriggerEventInMainThread(false);  // the handlers run in the worker, beside the clearing
  t.SetProgressInterval(100);
  AddJob(t, LongClip(), Mpeg4(Out("cleared.avi"), true));
  std::atomic<int> calls{0};
  // What the handlers use is freed as soon as they are cleared, as a closing window does.
  auto state = std::make_unique<std::atomic<int>>(0);
  t.OnCustomHook = [&calls, s = state.get()](TFFBaseComponent*, THookInfo* info) {
    info->Bitmap->Fill(0x00808080);  // some work, so the worker is mostly inside the handler
    ++*s;
    ++calls;
  };
  t.OnProgress = [&calls, s = state.get()](TFFBaseComponent*, TProgressInfo*) {
    ++*s;
    ++calls;
  };
  t.OnTerminate = [&calls, s = state.get()](TFFBaseComponent*, const TTerminateInfo&) {
    ++*s;
    ++calls;
  };
  // The preview event, left set, tells that frames go on flowing after the clearing.
  t.SetPreviewBitmap(true);
  std::atomic<int> previews{0};
  t.OnPreviewBitmap = [&](TFFBaseComponent*, const TPreviewInfo&) { ++previews; };
  t.StartTask(1);
  MainThread().PumpUntil([&] { return calls >= 20; });
  t.OnCustomHook = nullptr;
  t.OnProgress = nullptr;
  t.OnTerminate = nullptr;
  const int seen = calls;
  state.reset();
  const int previewsSeen = previews;
  MainThread().PumpUntil([&] { return previews >= previewsSeen + 5; });
  t.Stop(true);
  MainThread().PumpUntil([&] { return t.AllDone(); });
  EXPECT_EQ(calls, seen);
}

TEST_F(TranscodeTest, WorkerThreadsTakeTheirPriority) {
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  ASSERT_EQ(errno, 0);
  struct Case {
    TThreadPriority priority;
    int policy;
    int step;
  };
  const Case cases[] = {{tpIdle, SCHED_IDLE, 19},
                        {tpLowest, SCHED_OTHER, 10},
                        {tpLower, SCHED_OTHER, 5},
                        {tpNormal, SCHED_OTHER, 0},
                        {tpHighest, SCHED_OTHER, -10}};
  for (const Case& c : cases) {
    TTranscoder t;
    t.SetThreadPriority(c.priority);
    AddJob(t, TinyClip(), Mpeg4(Out("priority.avi"), true));
    std::atomic<int> policy{-1}, nice{100};
    t.OnCustomHook = [&](TFFBaseComponent*, THookInfo*) {
      policy = sched_getscheduler(0);
      nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    };
    const TRunResult r = Run(t, 1);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(policy, c.policy) << c.priority;
    const int wanted = std::clamp(base + c.step, -20, 19);
    if (c.step < 0) {  // a raise may be refused; the thread then stays at normal
      EXPECT_TRUE(nice == wanted || nice == base) << nice;
    } else if (c.priority != tpIdle) {
      EXPECT_EQ(nice, wanted) << c.priority;
    }
  }
  // The main thread keeps its own priority.
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), base);
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

namespace {

// A floating window stand-in that the user closes after a number of pictures.
struct TPreviewCounts {
  std::atomic<int> made{0}, freed{0}, shown{0};
  int closeAfter = 1000;
};

class TFakePreviewer : public TTaskPreviewer {
 public:
  explicit TFakePreviewer(TPreviewCounts& counts) : counts_(counts) { ++counts_.made; }
  ~TFakePreviewer() override { ++counts_.freed; }
  bool ShowPicture(const TBitmap& picture, int, std::int64_t) override {
    EXPECT_EQ(picture.Width(), 640);
    return ++counts_.shown < counts_.closeAfter;
  }

 private:
  TPreviewCounts& counts_;
};

}  // namespace

TEST_F(TranscodeTest, ThePreviewRouteShowsPicturesWithOrWithoutTheBitmapEvent) {
  for (const bool bitmapEvent : {false, true}) {
    TTranscoder t;
    TPreviewCounts counts;
    t.SetPreviewerFactory([&] { return std::make_unique<TFakePreviewer>(counts); });
    t.SetPreview(true);
    t.SetPreviewBitmap(bitmapEvent);
    std::atomic<int> events{0};
    t.OnPreviewBitmap = [&](TFFBaseComponent*, const TPreviewInfo&) { ++events; };
    AddJob(t, LongClip(), Mpeg4(Out("preview.avi")));
    t.SetProgressInterval(100);
    t.OnProgress = [&](TFFBaseComponent*, TProgressInfo* info) {
      if (info->CurrentDuration >= 2000000) t.Stop(false);  // 2 s are enough
    };
    const TRunResult r = Run(t, 1);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_FALSE(r.events[0].Exception) << r.events[0].ExceptionMsg;
    EXPECT_GE(counts.shown, 15) << bitmapEvent;  // at most one picture per 100 ms
    EXPECT_EQ(events, bitmapEvent ? counts.shown.load() : 0);
    EXPECT_EQ(counts.made, 1);
    EXPECT_EQ(counts.freed, 1);  // the window goes with the run
  }
}

TEST_F(TranscodeTest, ClosingThePreviewWindowEndsThatTasksPreviewWhileSettersRun) {
  TTranscoder t;
  TPreviewCounts counts;
  counts.closeAfter = 1;  // closed on the first picture
  t.SetPreviewerFactory([&] { return std::make_unique<TFakePreviewer>(counts); });
  t.SetPreview(true);
  AddJob(t, LongClip(), Mpeg4(Out("closed.avi")));
  t.StartTask(1);
  // The main thread changes the other flag all the while; the task's own change must stay.
  bool on = false;
  int flips = 0;
  while (!t.AllDone() || flips < 100) {
    t.SetPreviewBitmap(on = !on);
    ++flips;
    if (counts.shown > 0 && flips > 2000) t.Stop(false);
    MainThread().Pump();
  }
  EXPECT_EQ(counts.shown, 1);
  EXPECT_EQ(counts.made, 1);
  EXPECT_EQ(counts.freed, 1);
  EXPECT_EQ(t.Task(0)->Flags() & kFlagPreview, 0);
  EXPECT_TRUE(t.Preview());  // the component's setting is the program's, not the task's
}
