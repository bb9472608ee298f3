// The component's task list, events, stop and hooks, and damaged sources.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/main_thread.h"
#include "support/test_paths.h"
#include "transcode_fixture.h"

using namespace vm;
using namespace vmtest;
namespace fs = std::filesystem;

namespace {

// Starts from the defaults of InitOutputOptions and sets only mpeg4 video with MP3 audio, so each
// test changes frame size, tag or hook on its own copy.
TOutputOptions Mpeg4Avi(const std::string& file) {
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = file;
  o.VideoCodec = "mpeg4";
  o.AudioCodec = "libmp3lame";
  return o;
}

// Twenty seconds at 640x480 with a tone, long enough for progress events to arrive and for Stop to
// cut the run well before its end.
std::string LongClip() {
  return Generate("transcode-clip-20s.avi",
                  "-f lavfi -i testsrc=duration=20:size=640x480:rate=25 -f lavfi -i "
                  "sine=duration=20:sample_rate=44100 -c:v mpeg4 -q:v 3 -c:a libmp3lame");
}

}  // namespace

TEST_F(TranscodeTest, ListCallsAndTheirLimits) {
  TTranscoder t;
  t.SetProgressInterval(50);
  // A 50 ms request reads back as 100, so the interval is not kept below 100 as set.
  EXPECT_EQ(t.ProgressInterval(), 100);
  EXPECT_EQ(TTranscoder::Version(), "3.2");

  // A missing input gives -1 with the path and the system's message in LastError, and adds nothing
  // to the list.
  EXPECT_EQ(t.AddTask(Out("missing.avi")), -1);
  EXPECT_EQ(t.LastError(), Out("missing.avi") + ": no such file or directory");
  EXPECT_EQ(t.TaskCount(), 0);

  const int task = t.AddTask(Clip2s());
  ASSERT_EQ(task, 0);
  // The first file plus 19 more makes 20 inputs on one task; the next line's 21st is refused.
  for (int i = 1; i < 20; ++i) ASSERT_TRUE(t.AddInputFile(task, Clip2s())) << i;
  EXPECT_FALSE(t.AddInputFile(task, Clip2s()));
  EXPECT_EQ(t.LastError(), "max input files 20 reached");

  // A set record field wins over the same setting in the extra options.
  t.ClearTasks();
  const int second = t.AddTask(Clip2s());
  TOutputOptions o = Mpeg4Avi(Out("size.avi"));
  // FrameSize asks for 160x120 while ExtOptions asks for 640x480; the width of 160 checked after
  // the run shows that the record field is the one used.
  o.FrameSize = "160x120";
  o.ExtOptions = "s=640x480";
  o.Tag = 77;
  ASSERT_TRUE(t.SetOutputFile(second, o.FileName, &o)) << t.LastError();
  TOutputOptions back;
  t.GetOutputOptions(second, 0, back);
  // The Tag set before SetOutputFile reads back unchanged through GetOutputOptions.
  EXPECT_EQ(back.Tag, 77);
  const TRunResult r = Run(t);
  EXPECT_EQ(ProbeFile(o.FileName).width, 160);
  // One event for the task, then the final event with index -1 for the whole run.
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[1].TaskIndex, -1);

  try {
    // The finished run's task is still in the list, so AddTask throws rather than returning -1;
    // ClearTasks below empties the list and AddTask accepts again.
    t.AddTask(Clip2s());
    ADD_FAILURE() << "AddTask after the run was accepted";
  } catch (const FFmpegException& e) {
    EXPECT_STREQ(e.what(), "Cannot AddTask while working.");
  }
  t.ClearTasks();
  EXPECT_GE(t.AddTask(Clip2s()), 0);
}

TEST_F(TranscodeTest, EmptyRunEndsAtOnceAndUnusedOutputIsDeleted) {
  TTranscoder t;
  // An empty list still raises the final event, and no task event comes before it.
  const TRunResult empty = Run(t);
  ASSERT_EQ(empty.events.size(), 1u);
  EXPECT_EQ(empty.events[0].TaskIndex, -1);
  t.ClearTasks();

  const int task = t.AddTask(Clip2s());
  const TOutputOptions o = Mpeg4Avi(Out("never.avi"));
  ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o));
  // The task was set up but never run; clearing the list leaves no file at its output path.
  t.ClearTasks();
  EXPECT_FALSE(fs::exists(o.FileName));
}

TEST_F(TranscodeTest, CopyWithCustomHookIsRefused) {
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = Out("copy.avi");
  o.VideoCodec = "copy";
  o.AudioCodec = "copy";
  o.CustomHook = true;
  // Copy passes packets without decoding them, so the hook has no picture to draw on;
  // SetOutputFile still accepts it, and the refusal comes as the task's exception in its terminate
  // event.
  const TRunResult r = Convert(Clip2s(), o);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_TRUE(r.Task(0)->Exception);
  EXPECT_EQ(r.Task(0)->ExceptionMsg, "-vcodec copy and CustomHook are incompatible (frames are not decoded)");
}

TEST_F(TranscodeTest, StopDuringAConversionLeavesAPlayableFile) {
  TTranscoder t;
  const int task = t.AddTask(LongClip());
  const TOutputOptions o = Mpeg4Avi(Out("stopped.avi"));
  ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o));
  t.SetProgressInterval(100);
  std::atomic<int> progress{0};
  t.OnProgress = [&](TFFBaseComponent*, TProgressInfo* info) {
    // Durations are in microseconds: 20 s is 20,000,000, and 20,000,000 / 100,000 gives 200.
    EXPECT_EQ(info->TotalDuration / 100000, 200);
    ++progress;
  };
  std::mutex lock;  // guards events
  std::vector<TTerminateInfo> events;
  t.OnTerminate = [&](TFFBaseComponent*, const TTerminateInfo& info) {
    std::lock_guard g(lock);
    events.push_back(info);
  };
  t.StartTask(1);
  // Two progress events show that the conversion is under way before it is stopped.
  MainThread().PumpUntil([&] { return progress >= 2; });
  t.Stop(true);
  MainThread().PumpUntil([&] { return t.AllDone(); });
  // The terminate events are waited for on their own, under the lock, instead of being assumed
  // present once AllDone is true.
  MainThread().PumpUntil([&] {
    std::lock_guard g(lock);
    return events.size() == 2;
  });
  EXPECT_EQ(events[0].TaskIndex, 0);
  // A stopped task is not Finished but carries no exception either.
  EXPECT_FALSE(events[0].Finished);
  EXPECT_FALSE(events[0].Exception) << events[0].ExceptionMsg;
  EXPECT_EQ(events[1].TaskIndex, -1);
  const TProbe p = ProbeFile(o.FileName);
  EXPECT_EQ(p.videoCodec, "mpeg4");
  EXPECT_GT(p.videoFrames, 0);
  // The output must be shorter than the 20 s source, which shows that the stop cut it short.
  EXPECT_LT(p.duration, 19.0);
}

TEST_F(TranscodeTest, StopBeforeAnyTaskBeganStillEndsEachTask) {
  TTranscoder t;
  for (int i = 0; i < 3; ++i) {
    const int task = t.AddTask(Clip2s());
    const TOutputOptions o = Mpeg4Avi(Out("s" + std::to_string(i) + ".avi"));
    ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o));
  }
  std::mutex lock;  // guards events
  std::vector<TTerminateInfo> events;
  t.OnTerminate = [&](TFFBaseComponent*, const TTerminateInfo& info) {
    std::lock_guard g(lock);
    events.push_back(info);
  };
  // No task was started and the events are read without pumping, so Stop raises all four events
  // itself: one unfinished event for each of the three tasks, then the final one.
  t.Stop(true);
  std::lock_guard g(lock);
  ASSERT_EQ(events.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(events[i].Finished);
  EXPECT_EQ(events[3].TaskIndex, -1);
}

TEST_F(TranscodeTest, PreviewsComeAtMostEveryHundredMilliseconds) {
  TTranscoder t;
  t.SetPreviewBitmap(true);
  int previews = 0;
  t.OnPreviewBitmap = [&](TFFBaseComponent*, const TPreviewInfo& info) {
    ++previews;
    // The preview picture has the output's frame size, not the 320x240 of the source.
    EXPECT_EQ(info.Bitmap->Width(), 160);
    EXPECT_EQ(info.Bitmap->Height(), 120);
  };
  TOutputOptions o = Mpeg4Avi(Out("preview.avi"));
  o.FrameSize = "160x120";
  const TRunResult r = Convert(Clip2s(), o, &t);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  // Two seconds at 25 frame/s is 50 frames; with at most one preview per 100 ms that is about 20,
  // and the range allows for timing slack.
  EXPECT_GE(previews, 15);  // 2 s of 25 frame/s: about 10 a second, not 25
  EXPECT_LE(previews, 21);
}

TEST_F(TranscodeTest, CustomHookDrawsUntilItStops) {
  TTranscoder t;
  int calls = 0;
  t.OnCustomHook = [&](TFFBaseComponent*, THookInfo* info) {
    ++calls;
    // FrameNumber counts from 1 and keeps pace with the calls, and the bitmap has the source's
    // width of 320.
    EXPECT_EQ(info->FrameNumber, calls);
    EXPECT_EQ(info->Bitmap->Width(), 320);
    info->Bitmap->Fill(0x00FFFFFF);
    // StopHook on the fifth call ends the calls, so the count stops at 5; the throw on the third
    // call is absorbed, and the task still finishes without an exception.
    if (calls == 5) info->StopHook = true;
    if (calls == 3) throw std::runtime_error("handler failed");
  };
  TOutputOptions o = Mpeg4Avi(Out("hook.avi"));
  o.CustomHook = true;
  const TRunResult r = Convert(Clip2s(), o, &t);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  EXPECT_TRUE(r.Task(0)->Finished);
  EXPECT_EQ(calls, 5);
  // Extracts output frame N as raw gray bytes, prints each byte as an unsigned decimal on its own
  // line, and averages them to a whole number.
  auto meanLuma = [&](int frame) {
    std::string out;
    vmtest::Run("ffmpeg -v error -i '" + o.FileName + "' -vf 'select=eq(n\\," + std::to_string(frame) +
                    ")' -frames:v 1 -f rawvideo -pix_fmt gray - | od -An -tu1 -v | tr -s ' ' '\\n' | awk "
                    "'NF{s+=$1;n++} END{print int(s/n)}'",
                &out);
    return std::atoi(out.c_str());
  };
  // The source's second picture comes a period late, so the first is written twice.
  EXPECT_GT(meanLuma(0), 220);   // painted white
  // Output frames 0 and 1 both carry call 1, frame 2 carries call 2, and frame 3 carries call 3,
  // the call that threw.
  EXPECT_LT(meanLuma(3), 200);   // the handler failed: frame unchanged
  EXPECT_LT(meanLuma(10), 200);  // stopped
}

TEST_F(TranscodeTest, DamagedSourcesEndTheirTaskAndTheNextRuns) {
  const std::string whole = Clip2s();
  const std::string truncated = Out("truncated.avi");
  const std::string vanishing = Out("vanishing.avi");
  {
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Keeps the first 60% of the bytes, so a 1,000,000-byte clip leaves 600,000 and the file ends
    // partway through.
    std::ofstream(truncated, std::ios::binary).write(bytes.data(), bytes.size() * 6 / 10);
  }
  // The copy is whole when AddTask opens it and is emptied only after the tasks are set up.
  fs::copy_file(whole, vanishing);
  TTranscoder t;
  const std::string inputs[] = {truncated, vanishing, whole};
  for (int i = 0; i < 3; ++i) {
    const int task = t.AddTask(inputs[i]);
    // The truncated file is still accepted, and the tasks take indexes 0, 1 and 2 in order.
    ASSERT_EQ(task, i) << t.LastError();
    const TOutputOptions o = Mpeg4Avi(Out("d" + std::to_string(i) + ".avi"));
    ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o));
  }
  // The file is emptied after it was opened, as when a drive goes away.
  fs::resize_file(vanishing, 0);
  const TRunResult r = Run(t);
  ASSERT_EQ(r.events.size(), 4u);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  const TProbe cut = ProbeFile(Out("d0.avi"));
  // The cut source gives more than 10 of the 50 frames of 2 s at 25 frame/s, but not all of them,
  // and still ends without an exception.
  EXPECT_GT(cut.videoFrames, 10);
  EXPECT_LT(cut.videoFrames, 50);
  // Only the emptied source's task fails, with the I/O error in its message, and the task after it
  // still runs to its end.
  EXPECT_TRUE(r.Task(1)->Exception);
  EXPECT_NE(r.Task(1)->ExceptionMsg.find("I/O error occurred"), std::string::npos);
  EXPECT_FALSE(r.Task(2)->Exception) << r.Task(2)->ExceptionMsg;
  EXPECT_TRUE(r.Task(2)->Finished);
}
