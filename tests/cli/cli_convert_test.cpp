// vidmoor-cli's commands run in-process, and the program itself for its exit status.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli_commands.h"
#include "cli/cli_run.h"
#include "cli/cli_samples.h"
#include "common/main_thread.h"
#include "core/catalogue/profile_catalogue.h"
#include "support/bar_samples.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

using vmtest::Cli;
using vmtest::CliClip;
using vmtest::CliTone;
using vmtest::TCliRun;

// Returns the names of a folder's entries. Because the error_code overload is used, a missing
// folder gives an empty list instead of throwing, which the tests use to show that nothing was
// written.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  return names;
}

// Prints only the values, one per line, with no section or key names; trailing line ends are
// stripped, so width and height come back as "176\n144".
std::string ProbeValue(const std::string& file, const std::string& entries) {
  std::string value;
  vmtest::Run("ffprobe -v error -show_entries " + entries + " -of default=nw=1:nk=1 '" + file + "'", &value);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

// An MP3 with a cover picture: an audio file.
std::string CoverArtSong() {
  // The 171x144 PNG is made first and then stored in the MP3 as an attached picture next to a
  // one-second tone.
  const std::string cover = vmtest::Generate("cli-cover.png", "-f lavfi -i testsrc=size=171x144 -frames:v 1");
  return vmtest::Generate("cli-cover.mp3",
                          "-f lavfi -i sine=duration=1:sample_rate=44100 -i '" + cover +
                              "' -map 0 -map 1 -c:a libmp3lame -c:v png -disposition:v attached_pic");
}

// The bounding box of the picture inside the black bars of a file's first frame.
struct TPictureArea {
  // -1 means no bright pixel was found; Width and Height are then 0.
  int left = -1, top = -1, right = -1, bottom = -1;  // right and bottom exclusive
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  std::string grey;  // the frame, for the caller's own looks
  int frameWidth = 0;
  // Reads the grey byte at row-major offset y*frameWidth+x; the caller must keep x and y inside
  // the frame.
  int Level(int x, int y) const { return static_cast<unsigned char>(grey[y * frameWidth + x]); }
};

// Reads the frame size from ffprobe, decodes the first frame as one byte per pixel and keeps the
// box of all pixels above level 60. If the decoded size does not match width times height, the
// area is returned with its -1 edges and a frameWidth of 0.
TPictureArea PictureArea(const std::string& file) {
  TPictureArea a;
  const std::string size = ProbeValue(file, "stream=width,height");
  const int w = std::atoi(size.c_str());
  // The height is the second line of the probed value.
  const int h = std::atoi(size.substr(size.find('\n') + 1).c_str());
  vmtest::Run("ffmpeg -v error -i '" + file + "' -frames:v 1 -f rawvideo -pix_fmt gray -", &a.grey);
  if (w <= 0 || h <= 0 || static_cast<int>(a.grey.size()) != w * h) return a;
  a.frameWidth = w;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (a.Level(x, y) > 60) {  // the bars are black (16), the sources bright
        if (a.left < 0 || x < a.left) a.left = x;
        // Rows are scanned from the top, so the first bright pixel fixes the top edge and it is
        // never changed after that.
        if (a.top < 0) a.top = y;
        a.right = std::max(a.right, x + 1);
        a.bottom = y + 1;
      }
  return a;
}

// The same per-test scratch folder setup as in the audio tests.
class CliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vm::MainThread(); }
  void SetUp() override {
    dir_ = vmtest::ScratchDir(std::string("cli_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string dir_;
};

// The program must print one line per catalogue profile, as index, group, extension and name
// separated by tabs; the first line is index 0 in "Common Video".
TEST_F(CliTest, ProfilesListsTheCatalogueOnePerLine) {
  vm::TProfileCatalogue catalogue;
  ASSERT_TRUE(catalogue.Load(vmtest::ProgramDir()));
  const TCliRun run = Cli({"profiles"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(static_cast<int>(lines.size()), catalogue.Count());
  const vm::TFormat& first = catalogue.FormatList()[0];
  EXPECT_EQ(lines[0], "0\tCommon Video\t" + first.Extension + "\t" + first.Name);
  const vm::TFormat& last = catalogue.FormatList().back();
  EXPECT_NE(lines.back().find("\t" + last.Extension + "\t" + last.Name), std::string::npos) << lines.back();
}

// Info must print the probe text with no carriage returns. A missing file exits with 1 and a
// message that starts with the path.
TEST_F(CliTest, InfoShowsTheProbesText) {
  const TCliRun run = Cli({"info", CliClip()});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Duration:"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\r'), std::string::npos);

  const TCliRun missing = Cli({"info", dir_ + "nothing.avi"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, dir_ + "nothing.avi: no such file or directory\n");
}

// Cutting from 0.2 to 0.7 should give about 0.5 s, which is checked between 0.4 and 0.65. The
// output is the source's stem with "_(new)" and the profile's extension, inside the -o folder;
// stdout holds only its path, and progress lines on stderr start with the source's name.
TEST_F(CliTest, ConvertWritesNewFilesWithTheCommandLinesSettings) {
  const std::vector<std::string> args = {"convert", "-p",         "3GP - MPEG-4 (320x240)",
                                         "-o",      dir_ + "out", "--size",
                                         "176x144", "--start",    "0.2",
                                         "--end",   "0.7",        CliClip()};
  const TCliRun run = Cli(args);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string first = dir_ + "out/cli-clip_(new).3gp";
  EXPECT_EQ(run.out, first + "\n");
  EXPECT_NE(run.err.find("cli-clip.avi: "), std::string::npos) << run.err;  // plain progress lines
  EXPECT_EQ(ProbeValue(first, "stream=width,height"), "176\n144");
  const double duration = std::atof(ProbeValue(first, "format=duration").c_str());
  EXPECT_GT(duration, 0.4);
  EXPECT_LT(duration, 0.65);

  // The same again never replaces the first output.
  const TCliRun again = Cli(args);
  // The name already taken gets a counter, "_(new_1)".
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out, dir_ + "out/cli-clip_(new_1).3gp\n");
}

// "-p 0" picks a profile by its index. The two sources without video each fail with a message, and
// the exit code is 1, yet the clip after them is still converted, and it is the only file written.
TEST_F(CliTest, AVideoProfileSkipsFilesWithoutVideo) {
  const TCliRun run = Cli({"convert", "-q", "-p", "0", "-o", dir_, CliTone(), CoverArtSong(), CliClip()});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("cli-tone.wav: the file has no video"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("cli-cover.mp3: the file has no video"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, dir_ + "cli-clip_(new).mp4\n");
  EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"cli-clip_(new).mp4"});
  // Profile 0's 1280x720 is a box: the 320x240 clip keeps its own size.
  EXPECT_EQ(ProbeValue(dir_ + "cli-clip_(new).mp4", "stream=width,height"), "320\n240");
}

// ProbeValue prints each stream's type and attached_pic flag in turn: M4A and MP3 keep the picture
// as an attached picture (flag 1), and OGG keeps the audio only.
TEST_F(CliTest, CoverArtSongsConvertAsAudio) {
  // The cover stays a cover picture where the format stores one, and is never video.
  const std::pair<const char*, const char*> cases[] = {{"M4A - MPEG-4 Audio (AAC)", "audio\n0\nvideo\n1"},
                                                       {"MP3 - MPEG Layer-3 Audio", "audio\n0\nvideo\n1"},
                                                       {"OGG - Vorbis Audio", "audio\n0"}};
  for (const auto& [profile, streams] : cases) {
    const TCliRun run = Cli({"convert", "-q", "-p", profile, "-o", dir_, CoverArtSong()});
    ASSERT_EQ(run.code, 0) << profile << "\n" << run.err;
    // The first line of stdout is the path of the output.
    const std::string out = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(ProbeValue(out, "stream=codec_type:stream_disposition=attached_pic"), streams) << profile;
  }
}

// One SRT file is mapped twice to give two subtitle tracks, tagged eng and fre. MKV keeps both,
// "--subtitles none" drops them, and MP3 reports that they were not kept, unless "none" was asked
// for or -q was given. The value "some" is a usage error, exit 2.
TEST_F(CliTest, SubtitlesAreKeptOrLeftOutAsAsked) {
  const std::string srt = dir_ + "a.srt";
  std::ofstream(srt) << "1\n00:00:00,100 --> 00:00:00,800\nHello\n\n";
  const std::string source = vmtest::Generate(
      "cli-subtitled.mkv",
      "-f lavfi -i testsrc=duration=1:size=160x120:rate=10 -f lavfi -i sine=duration=1 -i '" + srt +
          "' -map 0 -map 1 -map 2 -map 2 -c:v mpeg4 -c:a mp2 -c:s srt -metadata:s:s:0 "
          "language=eng -metadata:s:s:1 language=fre");
  const std::string told = source + ": 2 subtitle tracks not kept: MP3 has no subtitles\n";
  struct Case {
    const char* profile;
    std::vector<std::string> options;
    const char* subtitles;  // ffprobe's languages of the output's subtitle tracks
    bool toldNotKept;
  };
  const Case cases[] = {
      {"MKV - Matroska H.264 (1280x720)", {"--size", "160x120"}, "eng\nfre", false},
      {"MKV - Matroska H.264 (1280x720)", {"--size", "160x120", "--subtitles", "none"}, "", false},
      {"MP3 - MPEG Layer-3 Audio", {}, "", true},
      {"MP3 - MPEG Layer-3 Audio", {"--subtitles=none"}, "", false},
      {"MP3 - MPEG Layer-3 Audio", {"-q"}, "", false},  // quiet: output paths and errors only
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", "-p", c.profile, "-o", dir_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(source);
    const TCliRun run = Cli(args);
    const std::string label = std::string(c.profile) + " " + (c.options.empty() ? "" : c.options.back());
    ASSERT_EQ(run.code, 0) << label << "\n" << run.err;
    const std::string out = run.out.substr(0, run.out.find('\n'));
    // The stream selection rides along inside the entries text that ProbeValue passes to ffprobe.
    EXPECT_EQ(ProbeValue(out, "stream_tags=language -select_streams s"), c.subtitles) << label;
    EXPECT_EQ(run.err.find(told) != std::string::npos, c.toldNotKept) << label << "\n" << run.err;
  }
  EXPECT_EQ(Cli({"convert", "--subtitles", "some", source}).code, 2);
}

// A half-transparent RGBA source and an 8-bit palette source must both come out as yuv420p. A
// picture width of 320 shows the bright test picture filled the frame and was not turned black.
TEST_F(CliTest, AlphaAndPaletteSourcesConvertForDevices) {
  const std::string alpha = vmtest::Generate(
      "cli-alpha.mov",
      "-f lavfi -i testsrc=duration=0.4:size=160x120:rate=10,format=rgba,colorchannelmixer=aa=0.5 "
      "-c:v png");
  const std::string palette = vmtest::Generate(
      "cli-palette.mov", "-f lavfi -i testsrc=duration=0.4:size=160x120:rate=10 -c:v png -pix_fmt pal8");
  for (const std::string& source : {alpha, palette}) {
    const TCliRun run =
        Cli({"convert", "-q", "-p", "MP4 - H.264/AAC (1280x720)", "--size", "320x240", "-o", dir_, source});
    ASSERT_EQ(run.code, 0) << source << "\n" << run.err;
    const std::string out = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(ProbeValue(out, "stream=pix_fmt"), "yuv420p") << source;
    const TPictureArea area = PictureArea(out);
    EXPECT_EQ(area.Width(), 320) << source;  // the test picture, not black
  }
}

// Phone recordings stand upright and non-square pixels keep their shape: the picture has the
// proportions the source is shown with, and no turn is left for the player. A profile's size
// is a box the frame shrinks to without bars; a typed size and H.263 keep their frame, with bars.
TEST_F(CliTest, OutputsKeepTheShapeTheSourceIsShownWith) {
  // Left half white, right half grey: the white half tells which way the picture was turned.
  const std::string halves = vmtest::Generate(
      "cli-halves.mp4",
      "-f lavfi -i color=white:size=128x144:duration=0.4:rate=10,pad=256:144:0:0:gray -c:v mpeg4 -q:v 2");
  // Stream copy with rotate=90 keeps the 256x144 frame and only changes how it is shown, which is
  // 144x256.
  const std::string turned =
      vmtest::Generate("cli-turned.mp4", "-i '" + halves + "' -c copy -metadata:s:v rotate=90");
  // A phone's 480x270 recording held upright: shown 270x480.
  const std::string stored = vmtest::Generate(
      "cli-phone-stored.mp4", "-f lavfi -i color=white:size=480x270:duration=0.4:rate=10 -c:v mpeg4 -q:v 2");
  const std::string phone =
      vmtest::Generate("cli-phone-turned.mp4", "-i '" + stored + "' -c copy -metadata:s:v rotate=90");
  const std::string film = vmtest::Generate(
      "cli-film.mp4", "-f lavfi -i color=white:size=480x200:duration=0.4:rate=10 -c:v mpeg4");
  const std::string wide = vmtest::Generate(
      "cli-wide-pixels.mp4",
      "-f lavfi -i color=white:size=640x360:duration=0.4:rate=10,setsar=2 -c:v mpeg4 -q:v 2");
  // Worked sizes: the turned 144x256 fitted to a 720-row height is 144×720/256 ≈ 405 wide,
  // expected 408 within the tolerance; the 480x270 phone shown 270x480 fits the 320x240 box turned
  // to 240x320 as 180x320; film 480x200 at 320 wide is about 133, expected 134; in H.263's fixed
  // 176x144 frame it is about 73 rows, expected 76 within the tolerance.
  const std::string mp4 = "MP4 - H.264/AAC (1280x720)", small = "3GP - MPEG-4 (320x240)";
  struct Case {
    std::string source, profile, size;  // size "": the profile's own
    int frameWidth, frameHeight;
    int width, height;  // of the picture inside any bars
  } cases[] = {
      {turned, mp4, "1280x720", 1280, 720, 408, 720},   // shown 144x256: bars at the sides
      {turned, mp4, "720x1280", 720, 1280, 720, 1280},  // and into a portrait frame it fills it
      {wide, mp4, "1280x720", 1280, 720, 1280, 360},    // 640x360 at 2:1 shows as 1280x360
      {turned, mp4, "", 144, 256, 144, 256},            // smaller than the box: not enlarged
      {phone, small, "", 180, 320, 180, 320},           // shown 270x480: the box turns
      {film, small, "", 320, 134, 320, 134},            // 2.4:1, no bars
      {film, "3GP - H.263 (176x144)", "", 176, 144, 176, 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " into " + c.profile + " " + c.size);
    std::vector<std::string> args = {"convert", "-q", "-p", c.profile, "-o", dir_, c.source};
    // Position 4 is just after "-p" and the profile name.
    if (!c.size.empty()) args.insert(args.begin() + 4, {"--size", c.size});
    const TCliRun run = Cli(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string out = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(ProbeValue(out, "stream=width,height"),
              std::to_string(c.frameWidth) + "\n" + std::to_string(c.frameHeight));
    const TPictureArea area = PictureArea(out);
    // Four pixels of slack allow for size rounding and soft edges.
    EXPECT_NEAR(area.Width(), c.width, 4);
    EXPECT_NEAR(area.Height(), c.height, 4);
    // No rotation may be left in the output as side data or as a tag.
    EXPECT_EQ(ProbeValue(out, "stream_side_data=rotation:stream_tags=rotate"), "");
    const std::string sar = ProbeValue(out, "stream=sample_aspect_ratio");
    // The output must have square pixels or no aspect ratio set.
    EXPECT_TRUE(sar == "1:1" || sar == "N/A") << sar;
    // Decoding the turned source with ffmpeg, which applies the rotation itself, gives the upright
    // 144x256 frame. The middle pixel of its row 10 says whether the white half ends up on top,
    // and the output's upper and lower quarters must match that.
    if (c.source == turned && area.Width() > 0) {
      // The same way round as ffmpeg's own turning of the source.
      std::string upright;
      vmtest::Run("ffmpeg -v error -i '" + turned + "' -frames:v 1 -f rawvideo -pix_fmt gray -", &upright);
      ASSERT_EQ(upright.size(), 144u * 256u);
      const bool whiteOnTop = static_cast<unsigned char>(upright[10 * 144 + 72]) > 200;
      const int x = (area.left + area.right) / 2;
      EXPECT_EQ(area.Level(x, area.top + area.Height() / 4) > 200, whiteOnTop);
      EXPECT_EQ(area.Level(x, area.bottom - area.Height() / 4) > 200, !whiteOnTop);
    }
  }
}

// "--crop auto" crops the bars it finds and says what it found; -q keeps it quiet.
TEST_F(CliTest, CropAutoCropsTheBlackBarsFound) {
  // Bars found at rows 22 to 158 crop the 320-wide letterbox sample to 158-22 = 136 rows; the
  // sample without bars keeps its 320x180. A quiet run prints nothing to stderr at all.
  const std::string letterbox = vmtest::LetterboxSample(), full = vmtest::NoBarsSample();
  const TCliRun run =
      Cli({"convert", "-p", "3GP - MPEG-4 (320x240)", "--crop", "auto", "-o", dir_, letterbox, full});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find(letterbox + ": black bars found; cropping to 0:22:320:158\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(full + ": no black bars found; nothing cropped\n"), std::string::npos) << run.err;
  const std::string cropped = dir_ + "bars-letterbox-23_(new).3gp";
  EXPECT_EQ(ProbeValue(cropped, "stream=width,height"), "320\n136");
  const TPictureArea area = PictureArea(cropped);
  // The cut starts at row 22, which was still black in the source, so the picture begins about one
  // row down.
  EXPECT_NEAR(area.top, 1, 1);  // row 22 of the source was black
  EXPECT_NEAR(area.bottom, 135, 1);
  EXPECT_EQ(ProbeValue(dir_ + "bars-none_(new).3gp", "stream=width,height"), "320\n180");

  const TCliRun quiet = Cli(
      {"convert", "-q", "-p", "3GP - MPEG-4 (320x240)", "--crop", "auto", "-o", dir_ + "quiet", letterbox});
  ASSERT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

// The corrupt file is 4096 identical bytes, and a plain file stands where a folder is needed, so
// the folder cannot be made. Exit code 1 marks failures while converting, and 2 marks bad command
// lines. For every case stdout stays empty and the output folder holds nothing, whether or not it
// exists.
TEST_F(CliTest, FailuresAreReportedAndLeaveNoOutput) {
  const std::string corrupt = dir_ + "corrupt.avi";
  std::ofstream(corrupt) << std::string(4096, '\x5a');
  const std::string blocker = dir_ + "a-file";
  std::ofstream(blocker) << "not a folder";
  const std::string out = dir_ + "out";

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      // The engine's message names the file already: once on the line, not twice.
      {{"convert", "-o", out, dir_ + "missing.avi"}, 1, dir_ + "missing.avi: no such file or directory\n"},
      {{"convert", "-o", out, corrupt}, 1, corrupt + ": Unknown format\n"},
      {{"convert", "-p", "No Such Profile", "-o", out, CliClip()}, 2, "unknown profile 'No Such Profile'"},
      {{"convert", "-p", "9999", "-o", out, CliClip()}, 2, "unknown profile '9999'"},
      {{"convert", "-o", blocker + "/sub", CliClip()},
       1,
       "cannot write to the output folder '" + blocker + "/sub'"},
      {{"convert", "-p", "MP3 - MPEG Layer-3 Audio", "--size", "320x240", "-o", out, CliClip()},
       2,
       "--size needs a video profile"},
      {{"convert", "--crop", "0:0:640:480", "-o", out, CliClip()}, 1, "lies outside the 320x240 picture"},
      // MPEG-1 knows no 7 frame/s: the engine's message when the task starts, and no file.
      {{"convert", "-p", "MPEG-1 - VCD Video (352x288)", "--rate", "7", "-o", out, CliClip()},
       1,
       "cli-clip.avi: Error while opening encoder"},
      {{"convert", "--bogus", CliClip()}, 2, "unknown option '--bogus'"},
      // An encoder these libraries lack is named before anything is converted.
      {{"convert", "--vcodec", "libnosuchvideo", "-o", out, CliClip()},
       1,
       "cli-clip.avi: The encoder \"libnosuchvideo\""},
  };
  for (const Case& c : cases) {
    const TCliRun run = Cli(c.args);
    EXPECT_EQ(run.code, c.code) << c.message << "\n" << run.err;
    const std::size_t at = run.err.find(c.message);
    EXPECT_NE(at, std::string::npos) << run.err;
    // A message that starts with the path must begin its line, so the file name is not printed
    // twice; rfind at position 0 tests the start of the string.
    if (c.message.rfind(dir_, 0) == 0 && at != std::string::npos) {
      EXPECT_TRUE(at == 0 || run.err[at - 1] == '\n') << run.err;  // the line begins with it
    }
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{}) << c.message;
  }
}

// Help must name these topics and exit with 0. An unknown option and a missing command exit with
// 2, and a missing file with 1; stderr is thrown away.
TEST_F(CliTest, TheProgramAnswersWithItsExitStatus) {
  const std::string program = vmtest::ProgramDir() + "vidmoor-cli";
  std::string text;
  EXPECT_EQ(vmtest::Run("'" + program + "' --help", &text), 0);
  for (const char* topic :
       {"profiles", "info FILE", "convert", "--profile", "--crop", "--quiet", "Exit status"})
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
  EXPECT_EQ(vmtest::Run("'" + program + "' convert --bogus x.avi 2>/dev/null"), 2);
  EXPECT_EQ(vmtest::Run("'" + program + "' 2>/dev/null"), 2);
  EXPECT_EQ(vmtest::Run("'" + program + "' info '" + dir_ + "none.avi' 2>/dev/null"), 1);
}

// The first profile 1920 or more wide is taken as a slow one. The program runs in a child with its
// stderr on a pipe, and SIGINT is sent once, on the first progress line (one containing " %").
// Reading then goes on to the end of the pipe, so the child never blocks on a full pipe while it
// stops.
TEST_F(CliTest, AnInterruptedConversionLeavesNoOutput) {
  // A slow profile, so the conversion is still running when the first progress line comes.
  vm::TProfileCatalogue catalogue;
  ASSERT_TRUE(catalogue.Load(vmtest::ProgramDir()));
  int slow = -1;
  for (int i = 0; i < catalogue.Count() && slow < 0; ++i)
    if (catalogue.FormatList()[static_cast<std::size_t>(i)].Width >= 1920) slow = i;
  ASSERT_GE(slow, 0);
  const std::string program = vmtest::ProgramDir() + "vidmoor-cli";
  // Long enough that the interrupt comes before the end: an output finished meanwhile is kept.
  const std::string clip =
      vmtest::Generate("cli-long.avi",
                       "-f lavfi -i testsrc=duration=10:size=320x240:rate=15 -f lavfi -i "
                       "sine=duration=10:sample_rate=44100 -c:v mpeg4 -c:a mp2");
  const std::string index = std::to_string(slow);
  int errPipe[2];
  ASSERT_EQ(pipe(errPipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // stderr goes to the write end of the pipe. If execl fails, _exit ends the child without
    // running the test process's exit handlers.
    dup2(errPipe[1], 2);
    close(errPipe[0]);
    execl(program.c_str(), program.c_str(), "convert", "-p", index.c_str(), "-o", dir_.c_str(), clip.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must close its own write end, or fgets would never see the end of the stream and
  // the loop would never finish.
  close(errPipe[1]);
  std::FILE* err = fdopen(errPipe[0], "r");
  std::string text;
  char line[512];
  bool interrupted = false;
  while (std::fgets(line, sizeof line, err)) {
    text += line;
    if (!interrupted && std::string(line).find(" %") != std::string::npos) {
      kill(child, SIGINT);
      interrupted = true;
    }
  }
  std::fclose(err);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(interrupted) << text;
  ASSERT_TRUE(WIFEXITED(status)) << text;
  EXPECT_EQ(WEXITSTATUS(status), 1) << text;
  EXPECT_NE(text.find("stopped; the unfinished output was removed"), std::string::npos) << text;
  EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{});
}

TEST_F(CliTest, AWriteErrorEndsTheTaskWithAClearMessageAndLeavesNothing) {
  // A file-size limit far below the output, with SIGXFSZ ignored: writing fails with EFBIG.
  const std::string program = vmtest::ProgramDir() + "vidmoor-cli";
  const std::string out = dir_ + "out";
  std::string text;
  // bash ignores SIGXFSZ and sets a small file-size limit before exec, so writing past the limit
  // fails with an error instead of killing the program. The message must name the output folder,
  // and no part of the file may be left behind.
  const int status = vmtest::Run("bash -c \"trap '' XFSZ; ulimit -f 8; exec '" + program +
                                     "' convert -q -o '" + out + "' '" + CliClip() + "'\" 2>&1",
                                 &text);
  EXPECT_EQ(status, 1) << text;
  EXPECT_NE(text.find("Writing to the disk of \"" + out + "\" failed"), std::string::npos) << text;
  EXPECT_EQ(FilesIn(out), std::vector<std::string>{});
}

}  // namespace

namespace {

// The mean grey level of a block of a file's first frame.
double MeanGrey(const std::string& file, int x0, int y0, int x1, int y1) {
  // The first frame is decoded as grey, assuming it is 320 wide; a frame smaller than 320x240
  // returns -1. The mean is taken over x0..x1-1 and y0..y1-1.
  std::string grey;
  vmtest::Run("ffmpeg -v error -i '" + file + "' -frames:v 1 -f rawvideo -pix_fmt gray -", &grey);
  if (static_cast<int>(grey.size()) < 320 * 240) return -1;
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      sum += static_cast<unsigned char>(grey[static_cast<std::size_t>(y * 320 + x)]);
  return sum / ((x1 - x0) * (y1 - y0));
}

// The source is uniform grey 0x50, that is 80. Brightening only the left half leaves the right
// half near 80, and the sample blocks stay 20 pixels clear of the region's edge. The second
// conversion into the same folder gets the "_(new_1)" name. Blur 11 is a usage error (exit 2), and
// a region wider than the picture fails the file (exit 1).
TEST_F(CliTest, EffectsApplyToTheirRegion) {
  const std::string grey = vmtest::Generate(
      "cli-grey.avi", "-f lavfi -i color=c=0x505050:size=320x240:rate=15:duration=1 -c:v mpeg4 -q:v 2");
  const TCliRun run = Cli({"convert", "-q", "-p", "3GP - MPEG-4 (320x240)", "-o", dir_, "--brightness", "60",
                           "--effect-region", "0:0:160:240", grey});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string out = dir_ + "cli-grey_(new).3gp";
  const double left = MeanGrey(out, 20, 20, 140, 220), right = MeanGrey(out, 180, 20, 300, 220);
  EXPECT_NEAR(right, 80, 4);
  EXPECT_NEAR(left, 121, 4);  // brightness 60 maps 80 to 121

  // Old film over the whole frame converts too (its overlay comes from data/oldfilm.dat).
  const TCliRun film =
      Cli({"convert", "-q", "-p", "3GP - MPEG-4 (320x240)", "-o", dir_, "--old-film", "30", grey});
  ASSERT_EQ(film.code, 0) << film.err;
  EXPECT_LT(MeanGrey(dir_ + "cli-grey_(new_1).3gp", 0, 0, 320, 240), 80);

  EXPECT_EQ(Cli({"convert", "--blur", "11", grey}).code, 2);
  const TCliRun outside =
      Cli({"convert", "-q", "-p", "0", "-o", dir_, "--emboss", "2", "--effect-region", "0:0:400:240", grey});
  EXPECT_EQ(outside.code, 1);
  EXPECT_NE(outside.err.find("lies outside the 320x240 picture"), std::string::npos) << outside.err;
  const TCliRun help = Cli({"--help"});
  for (const char* option : {"--brightness N", "--old-film N", "--blue N", "--effect-region L:T:R:B"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace

namespace {

// Cutting the file to 2/5 of its bytes loses its end while its header still gives 6 s; "00:00:0"
// matches any reported end under 10 s. Three files are then run two at a time, and the sorted
// outputs are checked for length and for both stream kinds. "-j 0" and "-j many" are usage errors,
// while 4096 converts anyway with a warning.
TEST_F(CliTest, OutputsAreCheckedAndFilesConvertAtOnce) {
  // A 6 s source whose second half was lost: its header still says 6 s.
  const std::string whole =
      vmtest::Generate("cli-whole-6s.mkv",
                       "-f lavfi -i testsrc=duration=6:size=160x120:rate=25 -f lavfi -i "
                       "sine=duration=6:sample_rate=22050 -c:v mpeg4 -q:v 5 -c:a mp2");
  const std::string cut = dir_ + "cut-6s.mkv";
  fs::copy_file(whole, cut);
  fs::resize_file(cut, fs::file_size(cut) * 2 / 5);
  const std::string out = dir_ + "out";
  // It converts what it holds and says where it ends.
  const TCliRun early = Cli({"convert", "-o", dir_ + "early", cut});
  EXPECT_EQ(early.code, 0) << early.err;
  EXPECT_NE(early.err.find(cut + ": the source ends at 00:00:0"), std::string::npos) << early.err;
  EXPECT_EQ(FilesIn(dir_ + "early").size(), 1u);

  // Three at once, one of them ending early: each is complete.
  const std::string four = vmtest::Generate("cli-clip-4s.avi",
                                            "-f lavfi -i testsrc=duration=4:size=320x240:rate=25 -f lavfi -i "
                                            "sine=duration=4:sample_rate=44100 -c:v mpeg4 -c:a mp2");
  const TCliRun both = Cli({"convert", "-q", "-j", "2", "-o", out, four, cut, CliClip()});
  EXPECT_EQ(both.code, 0) << both.err;
  EXPECT_EQ(both.err, "") << "quiet";
  std::vector<std::string> written;
  std::istringstream lines(both.out);
  for (std::string line; std::getline(lines, line);) written.push_back(line);
  ASSERT_EQ(written.size(), 3u) << both.out << both.err;
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written[0].rfind(out + "/cli-clip-4s_(new).", 0), 0u) << written[0];
  EXPECT_EQ(written[1].rfind(out + "/cli-clip_(new).", 0), 0u) << written[1];
  EXPECT_EQ(written[2].rfind(out + "/cut-6s_(new).", 0), 0u) << written[2];
  EXPECT_NEAR(std::atof(ProbeValue(written[0], "format=duration").c_str()), 4.0, 0.15);
  EXPECT_NEAR(std::atof(ProbeValue(written[1], "format=duration").c_str()), 1.0, 0.15);
  // The cut source can give no more than the part of it that is left, so its output must be
  // shorter than 4 s.
  EXPECT_LT(std::atof(ProbeValue(written[2], "format=duration").c_str()), 4.0);
  for (const std::string& file : written) {
    const std::string kinds = ProbeValue(file, "stream=codec_type");
    EXPECT_NE(kinds.find("video"), std::string::npos) << file;
    EXPECT_NE(kinds.find("audio"), std::string::npos) << file;
  }
  EXPECT_EQ(FilesIn(out).size(), 3u);

  const std::string program = vmtest::ProgramDir() + "vidmoor-cli";
  EXPECT_EQ(vmtest::Run("'" + program + "' convert -j 0 '" + CliClip() + "' 2>/dev/null"), 2);
  EXPECT_EQ(vmtest::Run("'" + program + "' convert -j many '" + CliClip() + "' 2>/dev/null"), 2);
  // More than the cores: converted with as many as there are, and said so.
  const TCliRun many = Cli({"convert", "-j", "4096", "-o", dir_ + "many", CliClip()});
  EXPECT_EQ(many.code, 0) << many.err;
  EXPECT_NE(many.err.find("-j 4096 is more than the"), std::string::npos) << many.err;
}

}  // namespace
