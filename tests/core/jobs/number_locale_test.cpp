// A German user's conversions: decimal numbers reach the engine and the codec libraries with
// their point, so the x264 preset ("i_qfactor=0.71") and the MKV profile queue and convert.
#include <gtest/gtest.h>

#include <clocale>

#include "common/main_thread.h"
#include "common/number_locale.h"
#include "core/catalogue/apply_profile.h"
#include "core/jobs/job_queue.h"
#include "engine/ffmpeg_loader.h"
#include "support/decimal_comma_locale.h"
#include "support/test_paths.h"

namespace {

class DecimalCommaJobs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vm::MainThread();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  }
  void SetUp() override {
    ASSERT_TRUE(catalogue_.Load(vmtest::ProgramDir() + "format.dat", vmtest::ProgramDir() + "no-User.ini"));
  }

  // An entry for the generated clip with the first built-in profile of that extension.
  vm::TTree Entry(const std::string& extension) {
    vm::TTree e;
    e.ID = 1;
    e.FilePath = e.OutputBase = vmtest::Generate(
        "jobs-locale-clip.avi",
        "-f lavfi -i testsrc=duration=1:size=320x240:rate=25 -f lavfi -i sine=duration=1:sample_rate=44100 "
        "-c:v mpeg4 -c:a pcm_s16le");
    e.HasVideo = e.HasAudio = true;
    e.SourceWidth = 320;
    e.SourceHeight = 240;
    e.Duration = 1'000'000;
    e.Volume = -1;
    for (int i = 0; i < catalogue_.Count(); ++i) {
      const vm::TFormat& p = catalogue_.FormatList()[static_cast<std::size_t>(i)];
      if (p.Extension == extension && p.HasVideo()) {
        vm::ApplyProfileToEntry(e, p, i);
        break;
      }
    }
    EXPECT_EQ(e.Extension, extension);
    return e;
  }

  vm::TProfileCatalogue catalogue_;
};

TEST_F(DecimalCommaJobs, TheRecordsKeepTheirDecimalPoint) {
  vmtest::TDecimalCommaLocale german;
  VM_SKIP_WITHOUT_DECIMAL_COMMA(german);
  vm::TTree e = Entry(".mp4");
  e.FrameRate = 29.97;
  vm::TOutputOptions r;
  ASSERT_TRUE(vm::TJobBuilder({vmtest::ScratchDir("locale-records"), "", true, false, false})
                  .BuildOutputOptions(e, r));
  EXPECT_EQ(r.FrameRate, "29.97");
  EXPECT_EQ(r.FrameAspectRatio, "1.33333333333333");  // the 320x240 source keeps its size
}

TEST_F(DecimalCommaJobs, X264PresetAndMkvProfileQueueAndConvert) {
  vmtest::TDecimalCommaLocale german;
  VM_SKIP_WITHOUT_DECIMAL_COMMA(german);
  vm::KeepNumbersInCLocale();  // as the windowed program does after Qt took the user's locale
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8");  // the rest stays the user's

  vm::TTree mkv = Entry(".mkv");  // the container rule gives libx264 with the "default" preset
  vm::TTree x264 = Entry(".mp4");
  x264.ID = 2;
  x264.VideoEncoder = "x264";  // mapped to libx264 with the same preset
  x264.FrameRate = 29.97;
  const std::string dir = vmtest::ScratchDir("locale-convert");
  const vm::TJobBuilder builder({dir, dir, true, false, false});
  vm::TTranscoder transcoder;
  vm::TJobLists lists;
  struct TRecorded : vm::TJobMessages {
    std::vector<std::string> warnings;
    void Warning(const std::string& text) override { warnings.push_back(text); }
  } messages;
  vm::TJobQueue queue(transcoder, builder, lists, messages);
  std::vector<vm::TTerminateInfo> ends;
  transcoder.OnTerminate = [&ends](vm::TFFBaseComponent*, const vm::TTerminateInfo& info) {
    ends.push_back(info);
  };
  ASSERT_TRUE(queue.QueueEntry(mkv)) << queue.LastError();
  ASSERT_TRUE(queue.QueueEntry(x264)) << queue.LastError();
  EXPECT_TRUE(messages.warnings.empty());
  ASSERT_EQ(transcoder.TaskCount(), 2);
  transcoder.StartTask(0);     // both in turn, here
  ASSERT_EQ(ends.size(), 3u);  // each task, then the end of the run
  for (int task = 0; task < 2; ++task) {
    EXPECT_FALSE(ends[task].Exception) << ends[task].ExceptionMsg;
    EXPECT_TRUE(ends[task].Finished) << task;
  }
  vm::TOutputOptions out;
  transcoder.GetOutputOptions(1, 0, out);
  std::string rate;
  ASSERT_EQ(
      vmtest::Run("ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" +
                      out.FileName + "'",
                  &rate),
      0);
  EXPECT_EQ(rate, "30000/1001\n");
}

}  // namespace
