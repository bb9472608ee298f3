// Target sizes: the video rate a target leaves, the targets refused before converting, and
// outputs fitted by two passes landing between 95 % and 100 % of the target.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/main_thread.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/estimated_size.h"
#include "core/catalogue/profile_catalogue.h"
#include "core/jobs/size_target.h"
#include "engine/ffmpeg_loader.h"
#include "engine/transcode/size_fit.h"
#include "support/entry_conversion.h"
#include "support/scoped_environment.h"
#include "support/test_paths.h"

namespace {

struct PlanCase {
  const char* name;
  vm::TSizeInputs in;
  int videoBitrate;     // expected when accepted, within 1 bit/s
  const char* refusal;  // expected text; empty: accepted
};

// 20 s of 720p at 25 fps with 128 kbit/s sound: the video gets what 98 % of the target
// holds after 4 KB of headers and 0.5 % of MP4 overhead, less the sound. Its floor,
// 0.015 bit per pixel, is 345.6 kbit/s: 1.3 MB at least.
const PlanCase kPlanCases[] = {
    {"TwoMegabytes", {2, 20'000'000, 128000, 1280, 720, 25, ".mp4"}, 650469, ""},
    {"FiveMegabytes", {5, 20'000'000, 128000, 1280, 720, 25, ".mp4"}, 1820618, ""},
    {"ClipOfFiveSecondsWithoutSound", {1, 5'000'000, 0, 1280, 720, 25, ".mkv"}, 1553678, ""},
    {"BelowTheFloor",
     {1, 20'000'000, 128000, 1280, 720, 25, ".mp4"},
     0,
     "The target size is too small for this video: at least 1.3 MB is needed."},
    {"BelowTheSoundAlone",
     {0.2, 20'000'000, 128000, 1280, 720, 25, ".mp4"},
     0,
     "The target size is too small for this video: at least 1.3 MB is needed."},
    {"UnknownLength",
     {2, 0, 128000, 1280, 720, 25, ".mp4"},
     0,
     "The target size needs the length of the video, which is not known."},
};

class SizePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SizePlan, RateAndRefusal) {
  const PlanCase& c = GetParam();
  const vm::TSizePlan plan = vm::PlanTargetSize(c.in);
  EXPECT_EQ(plan.TargetBytes, static_cast<std::int64_t>(c.in.TargetMB * 1'000'000));
  EXPECT_EQ(plan.Refusal, c.refusal);
  if (std::string(c.refusal).empty()) {
    EXPECT_NEAR(plan.VideoBitrate, c.videoBitrate, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, SizePlan, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SizePlan, TheSmallestTargetNamedIsAccepted) {
  vm::TSizeInputs in{1, 20'000'000, 128000, 1280, 720, 25, ".mp4"};
  const vm::TSizePlan refused = vm::PlanTargetSize(in);
  ASSERT_FALSE(refused.Refusal.empty());
  in.TargetMB = refused.SmallestMB;
  EXPECT_EQ(vm::PlanTargetSize(in).Refusal, "");
  in.TargetMB = refused.SmallestMB - 0.1;
  EXPECT_NE(vm::PlanTargetSize(in).Refusal, "");
}

// Each second pass's rate moves toward the target; far under it (a still picture, a short
// clip) the step up stays within the rates an encoder is given.
TEST(SizePlan, SecondPassRatesStepTowardTheTargetAndStayInRange) {
  struct TCase {
    int rate;
    std::int64_t output, video, target;
    int least, most;
  };
  const TCase cases[] = {
      {1'000'000, 2'000'000, 1'900'000, 1'000'000, 400'000, 500'000},              // over: down
      {1'000'000, 900'000, 800'000, 1'000'000, 1'000'001, 1'100'000},              // a little under: up
      {60'000'000, 2'000'000, 1'900'000, 30'000'000, 600'000'000, 1'000'000'000},  // far under
      {1'500'000'000, 100'000, 90'000, 3'000'000'000, 2'000'000'000, 2'000'000'000},
      {1'000'000, 2'000'000, 0, 1'000'000, 500'000, 500'000},  // no video measured: halve
  };
  for (const TCase& c : cases) {
    const int next = vm::CorrectedVideoBitrate(c.rate, c.output, c.video, c.target);
    EXPECT_GE(next, c.least) << c.rate << " " << c.target;
    EXPECT_LE(next, c.most) << c.rate << " " << c.target;
  }
}

TEST(SizePlan, TheEstimateShowsTheTarget) {
  vm::TTree e;
  e.Duration = 20'000'000;
  e.VideoBitrate = 2'000'000;
  e.AudioBitrate = 128'000;
  EXPECT_EQ(vm::EstimatedSizeText(e), "5.32 MB");
  e.TargetSize = 2;
  EXPECT_EQ(vm::EstimatedSizeText(e), "5.32 MB") << "an audio profile is not fitted";
  e.Width = 1280;
  e.Height = 720;
  EXPECT_EQ(vm::EstimatedSizeText(e), "2.00 MB");
}

struct FitCase {
  const char* name;
  const char* extension;
  const char* encoder;
  double targetMB;
};

// 4 s of 320x180 noise at 15 fps: hard enough to fill any rate the targets leave.
const FitCase kFitCases[] = {
    {"x264", ".mp4", "libx264", 0.2},
    {"vp9", ".webm", "libvpx-vp9", 0.2},
};

class SizeFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(SizeFit, TwoPassesLandBetween95And100PercentAndLeaveNoLogs) {
  const FitCase& c = GetParam();
  vm::MainThread();
  std::string error;
  ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  const std::string dir = vmtest::ScratchDir(std::string("size-fit-") + c.name);
  const std::string temp = dir + "tmp";
  // What a killed run left: its process is long gone.
  std::filesystem::create_directories(temp + "/vidmoor-pass-999999999-x1y2z3");
  vmtest::TScopedEnvironment env;
  env.Set("TMPDIR", temp);
  vm::TProfileCatalogue catalogue;
  ASSERT_TRUE(catalogue.Load(vmtest::ProgramDir() + "format.dat", dir + "User.ini"));
  int profile = -1;
  for (int i = 0; i <= catalogue.LastBuiltinProfile() && profile < 0; ++i) {
    const vm::TFormat& p = catalogue.FormatList()[static_cast<std::size_t>(i)];
    if (p.Extension == c.extension && p.VideoEncoder == c.encoder) profile = i;
  }
  ASSERT_GE(profile, 0);

  const std::string source = vmtest::Generate(
      "size-fit-noise-4s-320x180.mkv",
      "-f lavfi -i testsrc2=duration=4:size=320x180:rate=15,noise=alls=40:allf=t -f lavfi -i "
      "sine=duration=4:sample_rate=48000 -ac 2 -c:v ffv1 -c:a pcm_s16le");
  vm::TTree entry;
  entry.ID = 3;
  entry.FilePath = entry.OutputBase = source;
  entry.HasVideo = entry.HasAudio = true;
  entry.SourceWidth = 320;
  entry.SourceHeight = 180;
  entry.Duration = 4'000'000;
  entry.Volume = -1;
  vm::ApplyProfileToEntry(entry, catalogue.FormatList()[static_cast<std::size_t>(profile)], profile);
  entry.Width = 320;
  entry.Height = 180;

  // Too small for the picture: refused before anything is converted.
  entry.TargetSize = 0.05;
  vm::TTree small = entry;
  const auto refused = vmtest::ConvertEntry(small, dir);
  EXPECT_EQ(refused.QueueError, "The target size is too small for this video: at least 0.1 MB is needed.");

  entry.TargetSize = c.targetMB;
  const auto run = vmtest::ConvertEntry(entry, dir);
  ASSERT_EQ(run.Problem(), "");
  ASSERT_TRUE(run.Ends[0].Finished);
  // The run's rename to the final name is no part of this.
  const double bytes = static_cast<double>(std::filesystem::file_size(run.Output.FileName));
  EXPECT_LE(bytes, c.targetMB * 1e6);
  EXPECT_GE(bytes, c.targetMB * 1e6 * 0.95);
  EXPECT_TRUE(std::filesystem::is_empty(temp)) << "pass logs left in " << temp;
  EXPECT_FALSE(std::filesystem::exists("x264_2pass.log"));
  EXPECT_FALSE(std::filesystem::exists("ffmpeg2pass-0.log"));
}

INSTANTIATE_TEST_SUITE_P(Encoders, SizeFit, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
