// vidmoor-cli's choice of the source's audio track, and a quiet run with encoders that print
// to the terminal on their own.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/cli_run.h"
#include "cli/cli_samples.h"
#include "common/main_thread.h"
#include "support/audio_levels.h"
#include "support/test_paths.h"

namespace {

// A short picture with two mono tones far apart in level: eng -20 dBFS (the default), fre -6 dBFS.
std::string TwoTrackClip() {
  // Generate makes the named file from these ffmpeg arguments. The picture and the two sine tones
  // (amplitudes 0.1 and 0.5) are mapped into one file as separate tracks. FLAC keeps the tone
  // levels unchanged, so the level of a converted output shows which track was used.
  return vmtest::Generate("cli-two-tracks.mkv",
                          "-f lavfi -i testsrc=duration=2:size=160x120:rate=10 -f lavfi -i "
                          "'aevalsrc=0.1*sin(2*PI*440*t):s=44100:d=2' -f lavfi -i "
                          "'aevalsrc=0.5*sin(2*PI*1000*t):s=44100:d=2' -map 0 -map 1 -map 2 -c:v mpeg4 "
                          "-c:a flac -metadata:s:a:0 language=eng -metadata:s:a:1 language=fre");
}

class CliAudioTest : public ::testing::Test {
 protected:
  // Called once for the whole suite, before any of its tests run.
  static void SetUpTestSuite() { vm::MainThread(); }
  void SetUp() override {
    // Each test writes into its own scratch folder named after the test, so outputs from different
    // tests never mix.
    dir_ = vmtest::ScratchDir(std::string("cli_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string dir_;
};

}  // namespace

// The info command numbers tracks from 1 and marks the default track. In the case table, exit code
// 0 is a success, 1 a failure of the file itself (track 3 of 2) and 2 a usage error ("all" with an
// MP3 profile, or track 0).
TEST_F(CliAudioTest, AudioTrackTakesTheTrackInfoLists) {
  const std::string source = TwoTrackClip();
  const vmtest::TCliRun info = vmtest::Cli({"info", source});
  EXPECT_NE(info.out.find("Audio Track 1: eng, 1 channel, default\nAudio Track 2: fre, 1 channel\n"),
            std::string::npos)
      << info.out;
  struct Case {
    std::vector<std::string> options;
    int code;
    int sourceTrack;  // whose level the output has; 0 none written
    const char* error;
  } const cases[] = {
      {{}, 0, 1, ""},
      {{"--audio-track", "2"}, 0, 2, ""},
      {{"--audio-track", "3"}, 1, 0, "the file has no audio track 3 (it has 2)"},
      {{"--audio-track", "all"}, 2, 0, "--audio-track all needs an MKV or MP4 profile"},
      {{"--audio-track", "0"}, 2, 0, "invalid value '0' for option '--audio-track'"},
  };
  for (const Case& c : cases) {
    // The last option names the case and its output folder, so each case converts into a folder of
    // its own.
    const std::string label = c.options.empty() ? "default" : c.options.back();
    const std::string out = dir_ + label + "/";
    std::vector<std::string> args = {"convert", "-q", "-p", "MP3 - MPEG Layer-3 Audio", "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(source);
    const vmtest::TCliRun run = vmtest::Cli(args);
    EXPECT_EQ(run.code, c.code) << label << ": " << run.err;
    // Cases with an empty expected error still pass this check, because searching for an empty
    // string always finds it at position 0.
    EXPECT_NE(run.err.find(c.error), std::string::npos) << label << ": " << run.err;
    if (!c.sourceTrack) continue;
    EXPECT_EQ(run.out, out + "cli-two-tracks_(new).mp3\n") << label;
    // sourceTrack counts from 1, and AudioLevels takes an index from 0, hence the -1. Every level
    // measured in the MP3 must lie within 0.5 of the chosen source track's single level.
    const auto want = vmtest::AudioLevels(source, c.sourceTrack - 1);
    const auto got = vmtest::AudioLevels(out + "cli-two-tracks_(new).mp3");
    ASSERT_EQ(want.size(), 1u);
    ASSERT_FALSE(got.empty()) << label;
    for (const auto& level : got) EXPECT_NEAR(level.rms, want[0].rms, 0.5) << label;
  }
}

// With "--audio-track all" and an MKV profile, both tracks must come out in their source order,
// keeping their language tags.
TEST_F(CliAudioTest, AllTracksStayInAnMkvOutput) {
  const std::string source = TwoTrackClip();
  const vmtest::TCliRun run = vmtest::Cli({"convert", "-q", "-p", "MKV - Matroska H.264 (1280x720)", "--size",
                                           "160x120", "--audio-track", "all", "-o", dir_, source});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string languages;
  vmtest::Run("ffprobe -v error -select_streams a -show_entries stream_tags=language -of csv=p=0 '" + dir_ +
                  "cli-two-tracks_(new).mkv'",
              &languages);
  EXPECT_EQ(languages, "eng\nfre\n");
}

// This runs the real program with stderr merged into stdout, so anything the encoders print to the
// terminal on their own would show up in "printed". With -q, the output path must be the only
// text.
TEST_F(CliAudioTest, QuietPrintsOnlyTheOutputPath) {
  const std::string program = vmtest::ProgramDir() + "vidmoor-cli";
  // x265 and SVT-AV1 write their banners to the terminal themselves.
  for (auto [profile, folder] :
       {std::pair{"MP4 - H.265/HEVC (1920x1080)", "hevc"}, std::pair{"MP4 - AV1/AAC (1920x1080)", "av1"}}) {
    const std::string out = dir_ + folder;
    std::string printed;
    const int status = vmtest::Run("'" + program + "' convert -q -p '" + profile + "' --size 160x120 -o '" +
                                       out + "' '" + vmtest::CliClip() + "' 2>&1",
                                   &printed);
    EXPECT_EQ(status, 0) << profile;
    EXPECT_EQ(printed, out + "/cli-clip_(new).mp4\n") << profile;
  }
}
