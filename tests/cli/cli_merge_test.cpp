// "vidmoor-cli merge": three different files joined into one, in step across the joins.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "cli/cli_commands.h"
#include "cli/cli_run.h"
#include "cli/json_lines.h"
#include "cli/merge_args.h"
#include "common/main_thread.h"
#include "core/merge/joined_media.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

using vmtest::Cli;
using vmtest::TCliRun;

std::set<std::string> MergeFolder() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(vmtest::ProgramDir() + "Merge", ec))
    names.insert(e.path().filename().string());
  return names;
}

class CliMergeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vm::MainThread(); }
  void SetUp() override {
    dir_ = vmtest::ScratchDir(std::string("cli_merge_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The merges share the program's Merge folder and the tests look at what it holds, so
    // merges in parallel test processes take turns.
    lock_ =
        ::open((vmtest::ProgramDir() + "cli-merge-test.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock_, 0);
    ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
  }
  void TearDown() override {
    if (lock_ >= 0) ::close(lock_);  // closing lets the next one in
  }
  std::string dir_;
  int lock_ = -1;
};

TEST_F(CliMergeTest, ThreeFilesBecomeOneOutputInStep) {
  const std::vector<vmtest::TMergeSample> samples = vmtest::MergeSamples();
  // Matroska parts give their first pictures no decoding time: the join must still rise.
  // H.263 stores a pixel shape of its own in the bitstream: the copy must agree with it.
  const struct {
    const char* profile;
    const char* name;
    double rate;  // the profile keeps the first file's rate, for every part; 0: its own
  } cases[] = {{"Phone - MP4 H.264 (480x320)", "Trip.2024_(new).mp4", 25},
               {"MKV - Matroska H.264 (1280x720)", "Trip.2024_(new).mkv", 25},
               {"3GP - H.263 (176x144)", "Trip.2024_(new).3gp", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    const std::string dir = dir_ + fs::path(c.name).extension().string().substr(1) + "/";
    fs::create_directories(dir);
    const std::set<std::string> before = MergeFolder();
    const TCliRun run = Cli({"merge", "-q", "-p", c.profile, "-o", dir, "--name", "Trip.2024",
                             samples[0].Path, samples[1].Path, samples[2].Path});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string joined = dir + c.name;
    EXPECT_EQ(run.out, joined + "\n");
    EXPECT_EQ(MergeFolder(), before);  // the temporary files and the silence are gone
    EXPECT_EQ(fs::directory_iterator(dir)->path().string(), joined);  // nothing else in the output folder

    EXPECT_EQ(vmtest::DecodeErrors(joined), "");
    EXPECT_NEAR(vmtest::FormatDuration(joined), samples[0].Seconds + samples[1].Seconds + samples[2].Seconds,
                0.1 * 2);
    if (c.rate > 0) {
      EXPECT_NEAR(vmtest::FrameRate(joined), c.rate, 0.01);
    }
    vmtest::ExpectJoinsInStep(joined, samples, 1.0 / (c.rate > 0 ? c.rate : vmtest::FrameRate(joined)));
  }
}

TEST_F(CliMergeTest, AnAudioFileAfterAVideoKeepsThePicture) {
  const vmtest::TMergeSample video = vmtest::MergeSamples()[0];
  const vmtest::TMergeSample tone = vmtest::AudioOnlySample();
  const std::set<std::string> before = MergeFolder();
  const TCliRun run = Cli({"merge", "--json", "-p", "Phone - MP4 H.264 (480x320)", "-o", dir_, "--name",
                           "Mix", video.Path, tone.Path});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string joined = dir_ + "Mix_(new).mp4";
  // For scripts: each input joined into the one output, then the summary.
  const auto lines = vmtest::JsonLines(run.out);
  const auto done = vmtest::Events(lines, "done");
  ASSERT_EQ(done.size(), 2u) << run.out;
  EXPECT_EQ(vmtest::Text(done[0], "input"), video.Path);
  EXPECT_EQ(vmtest::Text(done[1], "input"), tone.Path);
  for (const auto& line : done) EXPECT_EQ(vmtest::Text(line, "output"), joined);
  EXPECT_EQ(vmtest::Text(lines.back(), "event"), "summary");
  EXPECT_FALSE(vmtest::Events(lines, "progress").empty());
  EXPECT_EQ(MergeFolder(), before);  // the black picture is gone with the temporary files
  EXPECT_EQ(vmtest::StreamKinds(joined), "video,audio");
  EXPECT_EQ(vmtest::DecodeErrors(joined), "");
  EXPECT_NEAR(vmtest::FormatDuration(joined), video.Seconds + tone.Seconds, 0.1);
  EXPECT_NEAR(vmtest::StreamDuration(joined, "v:0"), video.Seconds + tone.Seconds, 0.1);
}

TEST_F(CliMergeTest, AFileThatFailsLeavesNothingBehind) {
  const std::vector<vmtest::TMergeSample> samples = vmtest::MergeSamples();
  const std::string broken = dir_ + "broken.avi";
  std::FILE* f = std::fopen(broken.c_str(), "wb");
  std::fputs("not a video", f);
  std::fclose(f);
  const std::set<std::string> before = MergeFolder();
  const TCliRun run = Cli({"merge", "-q", "-o", dir_ + "out", samples[0].Path, broken});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find(broken), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(dir_ + "out") && !fs::is_empty(dir_ + "out"));
  EXPECT_EQ(MergeFolder(), before);
}

TEST(CliMergeArgs, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"a.avi"}, "merging needs at least two files"},
      {{}, "no files to merge"},
      {{"--name", "x/y", "a.avi", "b.avi"}, "invalid value 'x/y' for option '--name'"},
      {{"--name=", "a.avi", "b.avi"}, "invalid value '' for option '--name'"},
      {{"--size", "1x1", "a.avi", "b.avi"}, "unknown option '--size'"},
      {{"a.avi", "b.avi", "-p"}, "option '--profile' needs a value"},
  };
  for (const Case& c : cases) {
    vm::cli::TMergeRequest request;
    std::string error;
    EXPECT_FALSE(vm::cli::ParseMergeArgs(c.args, request, error));
    EXPECT_EQ(error, c.error);
  }
  vm::cli::TMergeRequest request;
  std::string error;
  ASSERT_TRUE(vm::cli::ParseMergeArgs({"-p", "3", "--name=Trip", "--", "-b.avi", "a.avi"}, request, error));
  EXPECT_EQ(request.Name, "Trip");
  EXPECT_EQ(request.Files, (std::vector<std::string>{"-b.avi", "a.avi"}));
  EXPECT_EQ(Cli({"merge", "a.avi"}).code, 2);
  EXPECT_EQ(Cli({"merge", "-p", "no such profile", "a.avi", "b.avi"}).code, 2);
  const TCliRun help = Cli({"merge", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("merge [OPTIONS] FILE FILE..."), std::string::npos);
}

}  // namespace
