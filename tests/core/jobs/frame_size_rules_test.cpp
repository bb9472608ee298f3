// Frame sizes an encoder refuses are refused before the conversion, with a message, and the
// sizes let through really convert.
#include "core/jobs/frame_size_rules.h"

#include <gtest/gtest.h>

#include "common/main_thread.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/item_texts.h"
#include "core/catalogue/quick_setting_values.h"
#include "core/jobs/job_queue.h"
#include "engine/ffmpeg_loader.h"
#include "support/test_paths.h"

namespace {

struct TSizeCase {
  const char* extension;
  const char* encoder;
  int width, height;
  const char* aspect;   // "Auto": fitted with bars
  const char* problem;  // the part of the message that says why; "" when it will do
  bool convert;         // run it through the engine to see the encoder agree
};

const TSizeCase kCases[] = {
    {".mp4", "libx264", 321, 241, "16:9", "must be even numbers", true},
    {".mp4", "libx264", 321, 241, "Auto", "must be even numbers", false},
    {".mp4", "libx264", 322, 242, "Auto", "", true},
    {".mp4", "mpeg4", 175, 144, "4:3", "must be even numbers", false},
    {".wmv", "wmv2", 322, 240, "4:3", "", true},
    {".avi", "h263", 320, 240, "4:3", "it takes only 128x96", true},
    {".avi", "h263", 352, 288, "4:3", "", true},
    // 3GP mends it: MPEG-4 in place of H.263 at a size H.263 lacks.
    {".3gp", "h263", 320, 240, "4:3", "", true},
    {".rm10", "", 328, 240, "4:3", "multiples of 16", true},
    {".rm10", "", 320, 240, "4:3", "", true},
    {".rm20", "", 322, 242, "4:3", "multiples of 4", true},
};

class FrameSizeRules : public ::testing::TestWithParam<TSizeCase> {
 protected:
  static void SetUpTestSuite() {
    vm::MainThread();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  }
};

TEST_P(FrameSizeRules, RefusedBeforeConvertingOrConverted) {
  const TSizeCase& c = GetParam();
  vm::TTree e;
  e.ID = 3;
  e.FilePath = e.OutputBase = vmtest::Generate(
      "frame-size-source.avi", "-f lavfi -i testsrc=duration=0.4:size=320x240:rate=25 -an -c:v mpeg4");
  e.ProfileName = "Test";
  e.State = "Ready";
  e.HasVideo = true;
  e.SourceWidth = 320;
  e.SourceHeight = 240;
  e.Duration = 400'000;
  e.Volume = -1;
  e.Extension = c.extension;
  e.VideoEncoder = c.encoder;
  e.Width = c.width;
  e.Height = c.height;
  e.Aspect = c.aspect;
  e.UserSize = true;  // typed sizes are met exactly, odd ones too
  e.FrameRate = 25;
  e.VideoBitrate = 300000;
  const std::string dir = vmtest::ScratchDir("frame-size");
  const vm::TJobBuilder builder({dir, dir, true, false, false});
  vm::TOutputOptions record;
  vm::TTree copy = e;
  ASSERT_TRUE(builder.BuildOutputOptions(copy, record));
  const std::string problem = vm::FrameSizeProblemText(record);
  if (*c.problem) {
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_NE(problem.find(std::to_string(c.width) + "x" + std::to_string(c.height)), std::string::npos)
        << problem;
  } else {
    EXPECT_EQ(problem, "");
  }

  // Queued as a run queues it: a refused size shows its message and leaves no task.
  vm::TTranscoder transcoder;
  vm::TJobLists lists;
  struct : vm::TJobMessages {
    void Warning(const std::string& text) override { said.push_back(text); }
    std::vector<std::string> said;
  } messages;
  vm::TJobQueue queue(transcoder, builder, lists, messages);
  vm::TTree queued = e;
  EXPECT_EQ(queue.QueueEntry(queued), problem.empty());
  EXPECT_EQ(messages.said, problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{problem});
  EXPECT_EQ(transcoder.TaskCount(), problem.empty() ? 1 : 0);
  if (!c.convert) return;

  // The encoder agrees: what is let through converts, what is refused would have failed.
  vm::TTranscoder engine;
  std::vector<vm::TTerminateInfo> ends;
  engine.OnTerminate = [&ends](vm::TFFBaseComponent*, const vm::TTerminateInfo& info) {
    ends.push_back(info);
  };
  const int task = engine.AddTask(e.FilePath, nullptr);
  ASSERT_GE(task, 0);
  record.FileName = dir + "out" + std::to_string(c.width) + record.FileExt;
  ASSERT_TRUE(engine.SetOutputFile(task, record.FileName, &record)) << engine.LastError();
  engine.StartTask(0);
  ASSERT_GE(ends.size(), 1u);
  EXPECT_EQ(ends[0].Exception || !ends[0].Finished, !problem.empty()) << ends[0].ExceptionMsg;
}

// Every size a built-in profile offers passes, with bars or without.
TEST(FrameSizeRulesCatalogue, NoSizeOfAProfileListIsRefused) {
  vm::TProfileCatalogue catalogue;
  ASSERT_TRUE(
      catalogue.Load(vmtest::ProgramDir() + "format.dat", vmtest::ProgramDir() + "test-work/no-User.ini"));
  const std::string dir = vmtest::ScratchDir("frame-size-catalogue");
  const vm::TJobBuilder builder({dir, dir, true, false, false});
  int checked = 0;
  for (int i = 0; i < catalogue.Count(); ++i) {
    const vm::TFormat& p = catalogue.FormatList()[static_cast<std::size_t>(i)];
    for (const std::string& size : vm::SplitList(p.SizeList))
      for (const char* aspect : {"Auto", "4:3"}) {
        vm::TTree e;
        e.FilePath = e.OutputBase = dir + "source.avi";
        e.HasVideo = true;
        e.SourceWidth = 720;
        e.SourceHeight = 576;
        vm::ApplyProfileToEntry(e, p, i);
        vm::FrameSizeFromText(size, e.Width, e.Height);
        e.Aspect = aspect;
        vm::TOutputOptions record;
        ASSERT_TRUE(builder.BuildOutputOptions(e, record));
        EXPECT_EQ(vm::FrameSizeProblemText(record), "") << p.Name << " " << size << " " << aspect;
        ++checked;
      }
  }
  EXPECT_GT(checked, 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameSizeRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TSizeCase>& info) {
                           std::string name = std::to_string(info.index) + "_" + info.param.encoder + "_" +
                                              std::to_string(info.param.width) + "x" +
                                              std::to_string(info.param.height);
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
