// The convert command line: options, values and the usage errors they give.
#include <gtest/gtest.h>

#include "cli/cli_args.h"
#include "core/catalogue/format.h"

namespace {

using vm::cli::TConvertRequest;

TEST(ConvertArgs, ReadsEveryOption) {
  TConvertRequest r;
  std::string error;
  // Options and file names may be mixed in any order; "-b.avi" counts as a file only because it
  // follows "--", after which nothing is read as an option. On failure the parser's error text is
  // printed with the assertion.
  ASSERT_TRUE(vm::cli::ParseConvertArgs({"-p",
                                         "MP3 - MPEG Layer-3 Audio",
                                         "a.avi",
                                         "--output=/tmp/out",
                                         "--size",
                                         "640x360",
                                         "--vb",
                                         "800",
                                         "--ab",
                                         "12.2",
                                         "--rate",
                                         "29.97",
                                         "--sample-rate",
                                         "22050",
                                         "--channels",
                                         "1",
                                         "--vcodec",
                                         "xvid",
                                         "--acodec",
                                         "mp3",
                                         "--aspect",
                                         "16:9",
                                         "--volume",
                                         "512",
                                         "--start",
                                         "00:00:01.500",
                                         "--end",
                                         "90",
                                         "--crop",
                                         "10:20:330:200",
                                         "--subtitles",
                                         "none",
                                         "-q",
                                         "--",
                                         "-b.avi"},
                                        r, error))
      << error;
  EXPECT_EQ(r.Profile, "MP3 - MPEG Layer-3 Audio");
  EXPECT_EQ(r.OutputDir, "/tmp/out");
  EXPECT_EQ(r.Width, 640);
  EXPECT_EQ(r.Height, 360);
  // "--vb 800" is stored as 800000, the given value times 1000.
  EXPECT_EQ(r.VideoBitrate, 800000);
  // A fractional "--ab 12.2" is accepted and scaled the same way, to 12200.
  EXPECT_EQ(r.AudioBitrate, 12200);
  // FrameRate is optional and set only when "--rate" is given, so it is dereferenced here after a
  // parse that set it.
  EXPECT_DOUBLE_EQ(*r.FrameRate, 29.97);
  EXPECT_EQ(r.SampleRate, 22050);
  EXPECT_EQ(r.Channels, 1);
  EXPECT_EQ(r.VideoCodec, "xvid");
  EXPECT_EQ(r.AudioCodec, "mp3");
  EXPECT_EQ(r.Aspect, "16:9");
  EXPECT_EQ(r.Volume, 512);
  // Clip times are held in millionths of a second: "00:00:01.500" gives 1.5 × 1,000,000, and the
  // plain "90" for "--end" gives 90,000,000.
  EXPECT_EQ(r.Start, 1'500'000);
  EXPECT_EQ(r.End, 90'000'000);
  // Crop is optional and filled from the L:T:R:B form; only the left and bottom edges are checked
  // here.
  ASSERT_TRUE(r.Crop);
  EXPECT_EQ(r.Crop->Left, 10);
  EXPECT_EQ(r.Crop->Bottom, 200);
  // "--subtitles none" turns Subtitles off.
  EXPECT_EQ(r.Subtitles, false);
  EXPECT_TRUE(r.Quiet);
  // Files keep the order they were given in, whatever options stand between them.
  EXPECT_EQ(r.Files, (std::vector<std::string>{"a.avi", "-b.avi"}));
}

// "--crop auto" and "--crop L:T:R:B" each clear the other, so only the last one given has any
// effect; the "--crop=auto" form with an equals sign is read the same as the two-word form.
TEST(ConvertArgs, CropAutoAndEdgesReplaceEachOther) {
  TConvertRequest r;
  std::string error;
  ASSERT_TRUE(vm::cli::ParseConvertArgs({"--crop", "10:20:330:200", "--crop", "auto", "a.avi"}, r, error));
  EXPECT_TRUE(r.CropAuto);
  EXPECT_FALSE(r.Crop);
  // The request is reset so that nothing left over from the first parse can make the second
  // parse's result look right.
  r = {};
  ASSERT_TRUE(vm::cli::ParseConvertArgs({"--crop=auto", "--crop", "10:20:330:200", "a.avi"}, r, error));
  EXPECT_FALSE(r.CropAuto);
  EXPECT_TRUE(r.Crop);
}

// Each bad command line must fail with exactly this message. A value option at the end of the line
// "needs a value"; "-j" errors use the long name '--jobs'; a crop whose right edge (5) lies left
// of its left edge (10) is invalid; "Auto" is refused because "auto" is matched with case; "--end"
// before "--start" is refused even though each time is valid on its own; a line with options but
// no file is refused; target sizes must be positive and carry only a K, M or G unit.
TEST(ConvertArgs, UsageErrorsSayWhatIsWrong) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--frobnicate", "a.avi"}, "unknown option '--frobnicate'"},
      {{"a.avi", "--vb"}, "option '--vb' needs a value"},
      {{"--size", "640", "a.avi"}, "invalid value '640' for option '--size'"},
      {{"--channels", "two", "a.avi"}, "invalid value 'two' for option '--channels'"},
      {{"--crop", "10:10:5:20", "a.avi"}, "invalid value '10:10:5:20' for option '--crop'"},
      {{"--crop", "Auto", "a.avi"}, "invalid value 'Auto' for option '--crop'"},
      {{"--start", "-3", "a.avi"}, "invalid value '-3' for option '--start'"},
      {{"--start", "20", "--end", "10", "a.avi"}, "--end must come after --start"},
      {{"-q"}, "no file to convert"},
      {{"-j", "0", "a.avi"}, "invalid value '0' for option '--jobs'"},
      {{"-j", "two", "a.avi"}, "invalid value 'two' for option '--jobs'"},
      {{"--jobs=-2", "a.avi"}, "invalid value '-2' for option '--jobs'"},
      {{"a.avi", "-j"}, "option '--jobs' needs a value"},
      {{"--target-size", "25X", "a.avi"}, "invalid value '25X' for option '--target-size'"},
      {{"--target-size", "-5M", "a.avi"}, "invalid value '-5M' for option '--target-size'"},
      {{"--target-size=0", "a.avi"}, "invalid value '0' for option '--target-size'"},
      {{"--target-size", "M", "a.avi"}, "invalid value 'M' for option '--target-size'"},
      {{"--target-size", "2T", "a.avi"}, "invalid value '2T' for option '--target-size'"},
  };
  // Each case gets a fresh request and error string, so a message left over from an earlier case
  // cannot make a later one pass.
  for (const auto& [args, message] : cases) {
    TConvertRequest r;
    std::string error;
    EXPECT_FALSE(vm::cli::ParseConvertArgs(args, r, error)) << message;
    EXPECT_EQ(error, message);
  }
}

// Without either flag the profile decides; the last flag given wins.
TEST(ConvertArgs, CopyFlagsTakeNoValue) {
  // CopyStreams stays unset when neither flag is given, so the profile decides; "--copy-if-fits"
  // sets both the audio and the video bits and "--no-copy" sets 0. Neither flag takes the word
  // after it as a value, so "a.avi" always stays a file.
  const std::vector<std::pair<std::vector<std::string>, std::optional<int>>> cases = {
      {{"a.avi"}, std::nullopt},
      {{"--copy-if-fits", "a.avi"}, vm::kCopyAudio | vm::kCopyVideo},
      {{"a.avi", "--no-copy"}, 0},
      {{"--no-copy", "--copy-if-fits", "a.avi"}, vm::kCopyAudio | vm::kCopyVideo},
  };
  for (const auto& [args, copy] : cases) {
    TConvertRequest r;
    std::string error;
    ASSERT_TRUE(vm::cli::ParseConvertArgs(args, r, error)) << error;
    // The first argument names the failing case in the output.
    EXPECT_EQ(r.CopyStreams, copy) << args[0];
    EXPECT_EQ(r.Files, std::vector<std::string>{"a.avi"});
  }
}

// Target sizes are held in megabytes: K divides by 1000 (800K gives 0.8), G multiplies by 1000
// (1.5G gives 1500) and a bare number is already megabytes. The unit may be lower case, may carry
// a trailing B and may follow a space.
TEST(ConvertArgs, TargetSizeInKilobytesMegabytesOrGigabytes) {
  const std::pair<const char*, double> cases[] = {{"25M", 25},    {"25m", 25},    {"25MB", 25}, {"800K", 0.8},
                                                  {"1.5G", 1500}, {"12.5", 12.5}, {"2 MB", 2}};
  for (const auto& [text, megabytes] : cases) {
    TConvertRequest r;
    std::string error;
    ASSERT_TRUE(vm::cli::ParseConvertArgs({"--target-size", text, "a.avi"}, r, error))
        << text << ": " << error;
    ASSERT_TRUE(r.TargetSize) << text;
    EXPECT_DOUBLE_EQ(*r.TargetSize, megabytes) << text;
  }
}

// Jobs is 1 when not given, and both "-j N" and "--jobs=N" set it; 64 passes the parse with no cap
// at this stage.
TEST(ConvertArgs, JobsCountsFilesAtOnce) {
  for (const auto& [args, jobs] : std::vector<std::pair<std::vector<std::string>, int>>{
           {{"a.avi"}, 1}, {{"-j", "2", "a.avi"}, 2}, {{"--jobs=64", "a.avi"}, 64}}) {
    TConvertRequest r;
    std::string error;
    ASSERT_TRUE(vm::cli::ParseConvertArgs(args, r, error)) << error;
    EXPECT_EQ(r.Jobs, jobs);
  }
}

// ParseClipTime takes plain seconds with an optional fraction, MM:SS or HH:MM:SS with a fraction:
// "01:02" is 62 s, or 62,000,000, and "01:00:00.250" is 3600.25 s, or 3,600,250,000. The value
// starts at -1 so that a parse which never wrote it cannot match.
TEST(ConvertArgs, ClipTimesInEitherForm) {
  const std::vector<std::pair<std::string, std::int64_t>> good = {{"0", 0},
                                                                  {"1.5", 1'500'000},
                                                                  {"01:02", 62'000'000},
                                                                  {"01:00:00.250", 3'600'250'000},
                                                                  {"00:00:10", 10'000'000}};
  for (const auto& [text, us] : good) {
    std::int64_t value = -1;
    EXPECT_TRUE(vm::cli::ParseClipTime(text, value)) << text;
    EXPECT_EQ(value, us) << text;
  }
  // Refused: empty text, letters, four fields, a seconds field of 60 or more ("00:75"), a negative
  // field, a unit suffix and empty fields.
  for (const char* bad : {"", "x", "1:2:3:4", "00:75", "1:-5", "5s", "::"}) {
    std::int64_t value = 0;
    EXPECT_FALSE(vm::cli::ParseClipTime(bad, value)) << bad;
  }
}

}  // namespace

namespace {

// Each effect value is tried at the edge of its range and one step past it. Brightness and the
// colour channels accept -255 and 255 at the ends tried, and 256 or -256 fail; mosaic allows up to
// 30, blur up to 10 and old film up to 30; sharpen refuses -1, and emboss refuses a fraction. The
// effect region needs four fields, with the right edge not left of the left edge.
TEST(ConvertArgs, EffectOptionsWithinTheirRanges) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {{"--brightness", "-255"}, true},
      {{"--brightness", "-256"}, false},
      {{"--contrast=255"}, true},
      {{"--saturation", "256"}, false},
      {{"--mosaic", "30"}, true},
      {{"--mosaic", "31"}, false},
      {{"--blur", "10"}, true},
      {{"--blur", "11"}, false},
      {{"--sharpen", "-1"}, false},
      {{"--emboss", "1.5"}, false},
      {{"--noise", "255"}, true},
      {{"--old-film", "31"}, false},
      {{"--red", "x"}, false},
      {{"--green", "-9"}, true},
      {{"--blue", "255"}, true},
      {{"--effect-region", "0:0:160:240"}, true},
      {{"--effect-region", "10:0:5:240"}, false},
      {{"--effect-region", "0:0:160"}, false},
  };
  for (const Case& c : cases) {
    TConvertRequest r;
    std::string error;
    std::vector<std::string> args = c.args;
    // A file is added to every case so that a failure can only come from the option, not from "no
    // file to convert".
    args.push_back("a.avi");
    EXPECT_EQ(vm::cli::ParseConvertArgs(args, r, error), c.ok) << c.args[0] << " " << error;
  }
  // A valid set of effect options is stored as given; an effect that was not named, such as
  // brightness, stays 0.
  TConvertRequest r;
  std::string error;
  ASSERT_TRUE(vm::cli::ParseConvertArgs(
      {"--old-film", "30", "--red", "-20", "--effect-region", "1:2:3:4", "a.avi"}, r, error));
  EXPECT_EQ(r.Effects.Values.OldFilm, 30);
  EXPECT_EQ(r.Effects.Values.Red, -20);
  EXPECT_EQ(r.Effects.Values.Brightness, 0);
  ASSERT_TRUE(r.Effects.Region);
  EXPECT_EQ(r.Effects.Region->Right, 3);
  EXPECT_EQ(r.Effects.Region->Bottom, 4);
}

}  // namespace
