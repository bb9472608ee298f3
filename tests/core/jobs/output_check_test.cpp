// The check of a finished task's output: it opens, holds the streams its profile keeps and
// lasts as long as its source section.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/main_thread.h"
#include "core/jobs/output_check.h"
#include "engine/ffmpeg_loader.h"
#include "media/custom_av_probe.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using vm::TOutputCheck;
using vm::TOutputExpectation;

constexpr std::int64_t kSecond = 1000000;

std::string Both3s() {
  return vmtest::Generate("check-both-3s.mkv",
                          "-f lavfi -i testsrc=duration=3:size=160x120:rate=25 -f lavfi -i "
                          "sine=duration=3:sample_rate=22050 -c:v mpeg4 -c:a mp2");
}

std::string Video1s() {
  return vmtest::Generate("check-video-1s.avi",
                          "-f lavfi -i testsrc=duration=1:size=160x120:rate=25 -c:v mpeg4");
}

std::string Tone1s() {
  return vmtest::Generate("check-tone-1s.wav", "-f lavfi -i sine=duration=1:sample_rate=8000 -c:a pcm_s16le");
}

// A 6 s source whose second half was lost (an interrupted download): its header still
// says 6 s, its packets stop early.
std::string Truncated(const std::string& dir) {
  const std::string whole =
      vmtest::Generate("check-whole-6s.mkv",
                       "-f lavfi -i testsrc=duration=6:size=160x120:rate=25 -f lavfi -i "
                       "sine=duration=6:sample_rate=22050 -c:v mpeg4 -q:v 5 -c:a mp2");
  const std::string cut = dir + "cut-6s.mkv";
  fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
  fs::resize_file(cut, fs::file_size(cut) * 2 / 5);
  return cut;
}

class OutputCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vm::MainThread();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs | vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
  void SetUp() override {
    dir_ = vmtest::ScratchDir(std::string("output_check_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string dir_;
};

TEST_F(OutputCheckTest, CheckNamesWhatIsWrong) {
  const std::string garbage = dir_ + "garbage.mp4";
  std::ofstream(garbage, std::ios::binary) << std::string(4096, 'x');
  struct Case {
    std::string file;
    bool video, audio;
    std::int64_t duration;
    std::string reason;  // start of the reason; empty: passes
  };
  const Case cases[] = {
      {Both3s(), true, true, 3 * kSecond, ""},
      {Both3s(), true, true, 3 * kSecond + 900000, ""},  // within a second below 50 s
      {Both3s(), true, true, 6 * kSecond, "The converted file lasts 3"},
      {Both3s(), true, true, -1, ""},  // source length unknown: not measured
      {Tone1s(), true, true, kSecond, "The converted file holds no video"},
      {Video1s(), true, true, kSecond, "The converted file holds no sound"},
      {Video1s(), true, false, kSecond, ""},
      {Tone1s(), false, true, kSecond, ""},  // an audio profile
      {garbage, true, true, kSecond, "The converted file cannot be opened"},
      {dir_ + "missing.mp4", false, false, -1, "The converted file cannot be opened"},
  };
  for (const Case& c : cases) {
    const std::string reason = TOutputCheck::Check({c.file, c.video, c.audio, c.duration});
    if (c.reason.empty())
      EXPECT_EQ(reason, "") << c.file;
    else
      EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.file << ": " << reason;
  }
  EXPECT_EQ(TOutputCheck::Tolerance(10 * kSecond), kSecond);
  EXPECT_EQ(TOutputCheck::Tolerance(100 * kSecond), 2 * kSecond);
}

TEST_F(OutputCheckTest, AnimatedGifLastsItsPlayTime) {
  const std::string gif =
      vmtest::Generate("check-anim.gif", "-f lavfi -i testsrc=duration=2:size=64x48:rate=10");
  std::string error;
  EXPECT_NEAR(static_cast<double>(TOutputCheck::MeasureDuration(gif, error)) / kSecond, 2.0, 0.15) << error;
  EXPECT_EQ(TOutputCheck::Check({gif, true, false, 2 * kSecond}), "");
}

TEST_F(OutputCheckTest, ExpectationFollowsTheTaskRecords) {
  vm::TTranscoder t;
  vm::TInputOptions input;
  vm::InitInputOptions(input);
  vm::TOutputOptions output;
  vm::InitOutputOptions(output);
  output.VideoCodec = "mpeg4";
  output.AudioCodec = "mp2";
  // A clip of an audio-and-video file into an audio profile.
  input.FileName = Both3s();
  int task = t.AddTask(input.FileName, &input);
  output.FileName = dir_ + "clip.mp2";
  output.DisableVideo = true;
  output.StartTime = 500000;
  output.Duration = 2 * kSecond;
  ASSERT_TRUE(t.SetOutputFile(task, output.FileName, &output)) << t.LastError();
  // Two files joined one after another; the input's start counts.
  input.FileName = Video1s();
  task = t.AddTask(input.FileName, &input);
  input.FileName = Both3s();
  input.StartTime = kSecond;
  ASSERT_TRUE(t.AddInputFile(task, input.FileName, &input)) << t.LastError();
  vm::InitOutputOptions(output);
  output.VideoCodec = "mpeg4";
  output.AudioCodec = "mp2";
  output.FileName = dir_ + "joined.avi";
  output.Join = true;
  ASSERT_TRUE(t.SetOutputFile(task, output.FileName, &output)) << t.LastError();

  // An animated GIF has no place for sound.
  input.FileName = Both3s();
  input.StartTime = vm::kNoTime;
  task = t.AddTask(input.FileName, &input);
  vm::InitOutputOptions(output);
  output.VideoCodec = "gif";
  output.FileName = dir_ + "anim.gif";
  ASSERT_TRUE(t.SetOutputFile(task, output.FileName, &output)) << t.LastError();

  const TOutputExpectation clip = TOutputCheck::Expect(t, 0);
  EXPECT_FALSE(clip.Video);
  EXPECT_TRUE(clip.Audio);
  EXPECT_EQ(clip.Duration, 2 * kSecond);
  const TOutputExpectation joined = TOutputCheck::Expect(t, 1);
  EXPECT_TRUE(joined.Video);
  EXPECT_TRUE(joined.Audio);
  EXPECT_NEAR(static_cast<double>(joined.Duration) / kSecond, 3.0, 0.1);
  const TOutputExpectation gif = TOutputCheck::Expect(t, 2);
  EXPECT_TRUE(gif.Video);
  EXPECT_FALSE(gif.Audio);
  EXPECT_NEAR(static_cast<double>(gif.Duration) / kSecond, 3.0, 0.1);
}

// Sources whose headers promise more than their sound and pictures hold convert and keep
// their outputs: a truncated file (it says where it really ends), a VBR MP3 without a length
// header, a subtitle that runs on past the picture. An output shorter than what was read
// still fails.
TEST_F(OutputCheckTest, JudgesByWhatWasRead) {
  struct Case {
    std::string source;
    double header;  // seconds the source's header says
    const char* output;
    const char* note;  // start of the note; empty: none
  };
  const Case cases[] = {
      {Truncated(dir_), 6.0, "short.avi", "the source ends at 00:00:0"},
      {vmtest::Generate("check-vbr-no-header.mp3",
                        "-f lavfi -i anullsrc=r=22050:cl=mono:d=1 -f lavfi -i anoisesrc=r=22050:d=2 "
                        "-filter_complex '[0][1]concat=n=2:v=0:a=1' -c:a libmp3lame -q:a 2 -write_xing 0"),
       4.9, "vbr.mp2", "the source ends at 00:00:03.0"},
      {vmtest::Generate("check-long-subtitle.mkv",
                        "-f lavfi -i testsrc=duration=2:size=160x120:rate=25 -f lavfi -i "
                        "sine=duration=2:sample_rate=22050 -f srt -i "
                        "'data:text/plain;base64,MQowMDowMDowMCw1MDAgLS0+IDAwOjAwOjA2LDAwMApIZWxsbwo=' "
                        "-map 0 -map 1 -map 2 -c:v mpeg4 -c:a mp2 -c:s srt"),
       6.0, "subtitled.mkv", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    vm::TCustomAVProbe probe;
    ASSERT_TRUE(probe.Open(c.source)) << probe.LastError();
    vm::TFileStreamInfo info;
    probe.GetFileStreamInfo(info);
    ASSERT_NEAR(static_cast<double>(info.Duration) / kSecond, c.header, 0.1) << "what the header says";
    probe.Close();

    vm::TTranscoder t;
    vm::TInputOptions input;
    vm::InitInputOptions(input);
    input.FileName = c.source;
    const int task = t.AddTask(c.source, &input);
    ASSERT_GE(task, 0) << t.LastError();
    vm::TOutputOptions output;
    vm::InitOutputOptions(output);
    output.FileName = dir_ + c.output;
    output.VideoCodec = "mpeg4";
    output.AudioCodec = "mp2";
    output.DisableVideo = std::string(c.output).ends_with(".mp2");
    ASSERT_TRUE(t.SetOutputFile(task, output.FileName, &output)) << t.LastError();
    TOutputCheck check;
    check.Prepare(t);
    std::vector<vm::TTerminateInfo> events;
    t.OnTerminate = [&](vm::TFFBaseComponent*, const vm::TTerminateInfo& e) { events.push_back(e); };
    t.StartTask(0);
    ASSERT_EQ(events.size(), 2u);
    const vm::TTerminateInfo engine = events[0];
    ASSERT_TRUE(engine.Finished) << engine.ExceptionMsg;
    vm::TTerminateInfo result = engine;
    check.Verify(result);
    EXPECT_TRUE(result.Finished) << result.ExceptionMsg;
    EXPECT_FALSE(result.Exception);
    if (*c.note) {
      EXPECT_EQ(result.Note.rfind(c.note, 0), 0u) << result.Note;
    } else {
      EXPECT_EQ(result.Note, "");
    }
    EXPECT_TRUE(fs::exists(output.FileName));

    // Had the engine read two seconds more, the same output would be too short.
    vm::TTerminateInfo longer = engine;
    longer.ReadEnd += 2 * kSecond;
    check.Verify(longer);
    EXPECT_TRUE(longer.Exception);
    EXPECT_EQ(longer.ExceptionMsg.rfind("The converted file lasts ", 0), 0u) << longer.ExceptionMsg;
  }
}

}  // namespace
