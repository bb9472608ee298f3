// vidmoor-cli --json: what scripts read, parsed as JSON.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <filesystem>
#include <map>

#include "cli/cli_run.h"
#include "cli/cli_samples.h"
#include "cli/json_lines.h"
#include "common/main_thread.h"
#include "core/catalogue/profile_catalogue.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using vmtest::Cli;
using vmtest::CliClip;
using vmtest::CliTone;
using vmtest::Events;
using vmtest::JsonLines;
using vmtest::TCliRun;
using vmtest::Text;

// Tags, a language, a default flag and a picture shown wider than it is stored (stored
// 320x240 with 2:1 pixels gives 640x240), turned a quarter for display (only a copy keeps that).
std::string TaggedFile() {
  // The encoded source for the turned file: x264 video with its sample aspect set to 2:1 by the
  // filter, plus a title tag holding a non-ASCII letter and quotes, and a German, default-flagged
  // AAC stream.
  const std::string tagged = vmtest::Generate(
      "cli-json-tagged.mp4",
      "-f lavfi -i testsrc=duration=0.5:size=320x240:rate=25 -f lavfi -i sine=duration=0.5 -c:v libx264 "
      "-preset ultrafast -pix_fmt yuv420p -c:a aac -vf setsar=2/1 "
      "-metadata title='Süd \"Quote\"' -metadata:s:a:0 language=ger -disposition:a:0 default");
  // Stream-copies the tagged file, so the pictures and audio stay as encoded and only the rotation
  // tag on the first video stream is added; this turned file is what the info test reads.
  return vmtest::Generate("cli-json-turned.mp4",
                          "-i '" + tagged + "' -map 0 -c copy -metadata:s:v:0 rotate=90");
}

class CliJsonTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so vm::MainThread() has been called before any
  // test here starts.
  static void SetUpTestSuite() { vm::MainThread(); }
  void SetUp() override {
    // The folder name carries the current test's name, so each test in this fixture writes under
    // its own scratch folder.
    dir_ = vmtest::ScratchDir(std::string("cli_json_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string dir_;
};

TEST_F(CliJsonTest, InfoDescribesEveryFileAndStream) {
  const std::string missing = dir_ + "nothing.avi";
  // Two readable inputs and one that does not exist, in that order; the JSON lines are read back
  // by position, so the output must keep the argument order.
  const TCliRun run = Cli({"info", "--json", CliClip(), TaggedFile(), missing});
  EXPECT_EQ(run.code, 1);  // one file could not be read
  const auto files = JsonLines(run.out);
  ASSERT_EQ(files.size(), 3u) << run.out;

  const QJsonObject& clip = files[0];
  EXPECT_EQ(Text(clip, "input"), CliClip());
  EXPECT_EQ(Text(clip, "container"), "avi");
  EXPECT_NEAR(clip.value("duration").toDouble(), 1.0, 0.1);
  // The reported size is checked against the byte count on disk, not against anything in the
  // container.
  EXPECT_EQ(clip.value("size").toInteger(), static_cast<qint64>(fs::file_size(CliClip())));
  const QJsonArray clipStreams = clip.value("streams").toArray();
  ASSERT_EQ(clipStreams.size(), 2);
  const QJsonObject video = clipStreams[0].toObject();
  EXPECT_EQ(Text(video, "type"), "video");
  EXPECT_EQ(Text(video, "codec"), "mpeg4");
  EXPECT_EQ(video.value("width").toInt(), 320);
  // The clip's pixels are square, so the display width equals the stored width of 320.
  EXPECT_EQ(video.value("display_width").toInt(), 320);
  EXPECT_DOUBLE_EQ(video.value("frame_rate").toDouble(), 15.0);
  EXPECT_EQ(Text(video, "pixel_format"), "yuv420p");
  const QJsonObject audio = clipStreams[1].toObject();
  EXPECT_EQ(Text(audio, "type"), "audio");
  EXPECT_EQ(audio.value("sample_rate").toInt(), 44100);
  EXPECT_EQ(audio.value("channels").toInt(), 1);
  EXPECT_EQ(Text(audio, "channel_layout"), "mono");

  const QJsonObject& tagged = files[1];
  EXPECT_EQ(Text(tagged.value("tags").toObject(), "title"), "Süd \"Quote\"");
  const QJsonArray streams = tagged.value("streams").toArray();
  ASSERT_EQ(streams.size(), 2);
  const QJsonObject turned = streams[0].toObject();
  EXPECT_EQ(Text(turned, "profile"), "Constrained Baseline");  // what x264 makes at ultrafast
  // Both 90 and 270 give 90 here, so the direction of the quarter turn does not matter.
  EXPECT_EQ(turned.value("rotation").toInt() % 180, 90);       // a quarter turn either way
  // Worked through: stored 320x240, 2:1 pixels widen it to 640x240, and the quarter turn swaps
  // that to 240 wide by 640 high.
  EXPECT_EQ(turned.value("display_width").toInt(), 240);       // upright: 240 stored rows ...
  EXPECT_EQ(turned.value("display_height").toInt(), 640);      // ... by 320 columns of 2:1 pixels
  const QJsonObject german = streams[1].toObject();
  EXPECT_EQ(Text(german, "language"), "ger");
  EXPECT_TRUE(german.value("default").toBool());
  EXPECT_FALSE(german.value("forced").toBool());

  // A file that cannot be opened still gets its own line, with the input and an error text instead
  // of streams.
  EXPECT_EQ(Text(files[2], "input"), missing);
  EXPECT_EQ(Text(files[2], "error"), "no such file or directory");
}

TEST_F(CliJsonTest, ProfilesCarryTheCatalogue) {
  vm::TProfileCatalogue catalogue;
  // The catalogue is loaded from the same program folder the CLI runs from, so both list the same
  // profiles in the same order.
  ASSERT_TRUE(catalogue.Load(vmtest::ProgramDir()));
  const TCliRun run = Cli({"profiles", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto profiles = JsonLines(run.out);
  ASSERT_EQ(static_cast<int>(profiles.size()), catalogue.Count());
  for (int i = 0; i < catalogue.Count(); ++i) {
    const vm::TFormat& p = catalogue.FormatList()[static_cast<std::size_t>(i)];
    const QJsonObject& json = profiles[static_cast<std::size_t>(i)];
    // Each line's index must equal its position in the catalogue's list.
    EXPECT_EQ(json.value("index").toInt(), i);
    EXPECT_EQ(Text(json, "name"), p.Name);
    EXPECT_EQ(Text(json, "extension"), p.Extension);
    // The width key is present exactly when the profile has video; channels are compared for every
    // profile.
    EXPECT_EQ(json.contains("width"), p.HasVideo()) << p.Name;
    if (p.HasVideo()) {
      EXPECT_EQ(json.value("width").toInt(), p.Width) << p.Name;
    }
    EXPECT_EQ(json.value("channels").toInt(), p.Channels) << p.Name;
  }
}

TEST_F(CliJsonTest, ConvertTellsOneResultPerInputThenTheSummary) {
  const std::string missing = dir_ + "gone.avi";
  const TCliRun run =
      Cli({"convert", "--json", "-p", "0", "-o", dir_ + "out", CliTone(), missing, CliClip()});
  EXPECT_EQ(run.code, 1);  // exit status as without --json
  const auto lines = JsonLines(run.out);
  ASSERT_FALSE(lines.empty()) << run.out;

  std::map<std::string, std::string> results;  // input -> event
  for (const QJsonObject& line : lines) {
    const std::string event = Text(line, "event");
    // Progress lines repeat per input and the summary has no input, so only result events are
    // counted; emplace returns false on a second result for the same input.
    if (event == "progress" || event == "summary") continue;
    EXPECT_TRUE(results.emplace(Text(line, "input"), event).second)
        << "two results for " << Text(line, "input");
  }
  EXPECT_EQ(results, (std::map<std::string, std::string>{
                         {CliTone(), "skipped"}, {missing, "failed"}, {CliClip(), "done"}}));

  const auto done = Events(lines, "done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(fs::exists(Text(done[0], "output"))) << Text(done[0], "output");
  EXPECT_EQ(Text(done[0], "check"), "ok");
  EXPECT_GT(done[0].value("seconds").toDouble(), 0);
  // Every progress event must belong to the clip, the only input actually converted, and stay
  // within 0 to 100.
  for (const QJsonObject& progress : Events(lines, "progress")) {
    EXPECT_EQ(Text(progress, "input"), CliClip());
    EXPECT_GE(progress.value("percent").toInt(), 0);
    EXPECT_LE(progress.value("percent").toInt(), 100);
  }
  const auto summary = Events(lines, "summary");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(Text(lines.back(), "event"), "summary");  // the last line
  EXPECT_EQ(summary[0].value("done").toInt(), 1);
  EXPECT_EQ(summary[0].value("failed").toInt(), 1);
  EXPECT_EQ(summary[0].value("skipped").toInt(), 1);
  // With --json, standard error carries no percent sign, which shows no progress bar was drawn.
  EXPECT_EQ(run.err.find("%"), std::string::npos) << run.err;  // no progress bar beside the events
}

// A source that already is what the profile makes: its streams are copied, and the done
// event says so.
TEST_F(CliJsonTest, DoneTellsOfCopiedStreams) {
  // Two seconds of 320x240 H.264 with 48 kHz stereo AAC, the source the named profile is expected
  // to leave as is.
  const std::string source =
      vmtest::Generate("fit-h264-aac-2s.mp4",
                       "-f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i "
                       "sine=duration=2:sample_rate=48000 -ac 2 "
                       "-c:v libx264 -preset ultrafast -b:v 300k -pix_fmt yuv420p -c:a aac -b:a 96k");
  const TCliRun run =
      Cli({"convert", "--json", "-p", "MP4 - H.264/AAC (1280x720)", "-o", dir_ + "out", source});
  EXPECT_EQ(run.code, 0) << run.err;
  const auto done = Events(JsonLines(run.out), "done");
  ASSERT_EQ(done.size(), 1u) << run.out;
  // The note is compared as exact text, so any change in its wording breaks this test.
  EXPECT_EQ(Text(done[0], "note"), "Video: copied (already fits); Audio: copied (already fits)");
}

// The local form of the README's recipe for many machines: GNU parallel hands each file to
// its own vidmoor-cli, and the JSON lines tell which output came from which input.
TEST_F(CliJsonTest, GnuParallelSpreadsAFolderOverProcesses) {
  // GNU parallel is optional on the test machine; without it on PATH the test is skipped rather
  // than failed.
  if (vmtest::Run("command -v parallel >/dev/null") != 0) GTEST_SKIP() << "GNU parallel is not installed";
  std::vector<std::string> inputs;
  // Four copies of the same clip, named take1.avi to take4.avi.
  for (int i = 1; i <= 4; ++i) {
    inputs.push_back(dir_ + "take" + std::to_string(i) + ".avi");
    fs::copy_file(CliClip(), inputs.back());
  }
  std::string out;
  // Running inside dir_ with the take*.avi glob hands each process a bare file name, which is the
  // input the done events then report; -j 2 keeps two conversions running at once.
  const std::string command = "cd '" + dir_ + "' && parallel -j 2 --will-cite '" + vmtest::ProgramDir() +
                              "vidmoor-cli' convert --json -q -p 0 -o '" + dir_ + "out' {} ::: take*.avi";
  ASSERT_EQ(vmtest::Run(command, &out), 0) << out;
  std::map<std::string, int> done;
  for (const QJsonObject& line : Events(JsonLines(out), "done")) {
    ++done[Text(line, "input")];
    EXPECT_TRUE(fs::exists(Text(line, "output"))) << Text(line, "output");
  }
  // Looked up by bare name: each of the four files must have exactly one done event across all
  // processes.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(done["take" + std::to_string(i) + ".avi"], 1) << i;
}

}  // namespace
