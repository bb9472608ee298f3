// The job builder: encoder mappings, container rules, picture fitting, crop, clip and names.
#include <gtest/gtest.h>

#include <fstream>

#include "core/jobs/job_builder.h"
#include "core/jobs/picture_fit.h"
#include "engine/ffmpeg_loader.h"
#include "support/test_paths.h"

namespace {

using vm::TJobBuilder;
using vm::TOutputOptions;
using vm::TTree;

// A top-level entry with a 640x480 source and a profile applied.
TTree Entry(const std::string& extension, int width = 320, int height = 240) {
  TTree e;
  e.FilePath = "/v/clip.avi";
  // OutputBase is the source path, so output names in later tests are built from clip.avi, for
  // example clip_(new).avi.
  e.OutputBase = e.FilePath;
  // ID 7 is what EntryFieldsReachTheRecord expects back as the record's Tag.
  e.ID = 7;
  e.ProfileName = "Test profile";
  // A state of "Ready" together with a named profile lets BuildOutputOptions return true.
  // EntriesWithoutProfileOrDoneAreNotBuilt changes one of the two to get false.
  e.State = "Ready";
  e.HasVideo = e.HasAudio = true;
  e.SourceWidth = 640;
  e.SourceHeight = 480;
  e.Extension = extension;
  e.Width = width;
  e.Height = height;
  // 384000 is the value EntryFieldsReachTheRecord expects to find unchanged in the record's
  // VideoBitrate.
  e.VideoBitrate = 384000;
  e.FrameRate = 25;
  e.SampleRate = 44100;
  e.AudioBitrate = 64000;
  e.Channels = 2;
  // A volume of -1 passes through unchanged to AudioVolume, as the second build in
  // EntryFieldsReachTheRecord checks.
  e.Volume = -1;
  return e;
}

// The entry is taken by value, so the builder's rewriting of encoder names (see
// EncoderNamesOfTheEntryAreNormalised) never reaches the caller's copy. A false return is recorded
// as a test failure, but the record is still returned as filled so far.
TOutputOptions Build(TTree e, const vm::TJobSettings& settings = {}) {
  TOutputOptions r;
  EXPECT_TRUE(TJobBuilder(settings).BuildOutputOptions(e, r));
  return r;
}

// The expected fit lists its fields in the order Width, Height, PadTop, PadBottom, PadLeft,
// PadRight, as the landscape and portrait rows show. A pixelAspect of 1.0 means square source
// pixels.
struct FitCase {
  int sw, sh, w, h;
  vm::TPictureFit expected;
  double pixelAspect = 1.0;
};

// Lets gtest label a failing parameter by its sizes instead of dumping raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.sw << "x" << c.sh << " (pixel " << c.pixelAspect << ") into " << c.w << "x" << c.h;
}

class PictureFitTest : public ::testing::TestWithParam<FitCase> {};

// The last two checks hold for every row: picture plus bars must add back up to the frame exactly
// on each axis. For example, 640x480 into 176x144 gives a height of 176 * 480 / 640 = 132, and the
// 12 rows left over split into 6 and 6.
TEST_P(PictureFitTest, PictureAndBarsFillTheFrame) {
  const FitCase& c = GetParam();
  const vm::TPictureFit fit = vm::FitPicture(c.sw, c.sh, c.w, c.h, c.pixelAspect);
  EXPECT_EQ(fit.Width, c.expected.Width);
  EXPECT_EQ(fit.Height, c.expected.Height);
  EXPECT_EQ(fit.PadTop, c.expected.PadTop);
  EXPECT_EQ(fit.PadBottom, c.expected.PadBottom);
  EXPECT_EQ(fit.PadLeft, c.expected.PadLeft);
  EXPECT_EQ(fit.PadRight, c.expected.PadRight);
  EXPECT_EQ(fit.Width + fit.PadLeft + fit.PadRight, c.w);
  EXPECT_EQ(fit.Height + fit.PadTop + fit.PadBottom, c.h);
}

// Portrait 480x640 into 176x144 is bound by height: the width is 144 * 480 / 640 = 108, and the 68
// columns left over split 34 and 34. A 320x240 source into a 640x360 frame gets 360 * 4 / 3 = 480
// wide, with bars of 80.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureFitTest,
    ::testing::Values(FitCase{640, 480, 176, 144, {176, 132, 6, 6, 0, 0}},  // landscape: bars top and bottom
                      FitCase{480, 640, 176, 144, {108, 144, 0, 0, 34, 34}},  // portrait: bars left and right
                      FitCase{320, 240, 640, 360, {480, 360, 0, 0, 80, 80}},  // too tall for a wide frame
                      FitCase{1080, 1920, 720, 1280, {720, 1280, 0, 0, 0, 0}},
                      // 176 * 19 / 32 = 104.5 rounds to the even 104, not 105 (bars of 18)
                      FitCase{32, 19, 176, 144, {176, 104, 20, 20, 0, 0}},
                      FitCase{0, 0, 176, 144, {176, 144, 0, 0, 0, 0}},  // size unknown: stretched
                      // non-square pixels fit by the shown size: 640x360 at 2:1 shows as 1280x360
                      FitCase{640, 360, 1280, 720, {1280, 360, 180, 180, 0, 0}, 2.0},
                      // 16:9 NTSC DVD fills a 16:9 frame; stored 3:2 would get side bars
                      FitCase{720, 480, 1280, 720, {1280, 720, 0, 0, 0, 0}, 32.0 / 27.0},
                      // tall pixels: 400x400 at 1:2 shows as 400x800
                      FitCase{400, 400, 640, 640, {320, 640, 0, 0, 160, 160}, 0.5},
                      FitCase{640, 480, 176, 144, {176, 132, 6, 6, 0, 0}, 0.0}));  // unknown: square

// Holds the source size and pixel aspect, the box, the step the result must be a multiple of, and
// the expected width and height.
struct BoxCase {
  int sw, sh;
  double pixelAspect;
  int w, h, alignment;
  int width, height;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << c.sw << "x" << c.sh << " (pixel " << c.pixelAspect << ") in " << c.w << "x" << c.h << " by "
      << c.alignment;
}

class FitInBoxTest : public ::testing::TestWithParam<BoxCase> {};

// The box is a limit, not a frame to fill, so all four pads must sum to zero. PAL 720x576 at 16:15
// shows as 768x576, which already fits a 1280x720 box and is kept at that shown size.
TEST_P(FitInBoxTest, TheSourcesShapeAsLargeAsFitsNeverLarger) {
  const BoxCase& c = GetParam();
  const vm::TPictureFit fit = vm::FitInBox(c.sw, c.sh, c.w, c.h, c.pixelAspect, c.alignment);
  EXPECT_EQ(fit.Width, c.width);
  EXPECT_EQ(fit.Height, c.height);
  EXPECT_EQ(fit.PadLeft + fit.PadRight + fit.PadTop + fit.PadBottom, 0);
}

// With a step of 16, 480x200 into 320 wide would be 320x133.3, which comes down to 320x128. A
// result smaller than one step is raised to 16, as the 10x4 row shows.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FitInBoxTest,
    ::testing::Values(BoxCase{1080, 1920, 1, 1280, 720, 2, 720, 1280},  // portrait: the box turns
                      BoxCase{270, 480, 1, 320, 240, 2, 180, 320},      // the same, shrunk
                      BoxCase{1920, 1080, 1, 720, 1280, 2, 1280, 720},  // and back for a portrait box
                      BoxCase{1920, 800, 1, 1280, 720, 2, 1280, 534},   // 2.4:1: 533.3 to the even 534
                      BoxCase{1440, 1080, 1, 1280, 720, 2, 960, 720},   // 4:3
                      BoxCase{320, 240, 1, 1280, 720, 2, 320, 240},     // smaller: its own size
                      BoxCase{321, 241, 1, 1280, 720, 2, 320, 240},     // rounded down, never up
                      BoxCase{144, 256, 1, 1280, 720, 2, 144, 256},
                      BoxCase{500, 500, 1, 1280, 720, 2, 500, 500},  // square: as large as fits
                      BoxCase{1000, 1000, 1, 1280, 720, 2, 720, 720},
                      BoxCase{720, 576, 16.0 / 15.0, 1280, 720, 2, 768, 576},  // PAL 4:3 shown square
                      BoxCase{720, 480, 32.0 / 27.0, 640, 480, 2, 640, 360},   // NTSC 16:9 shown 853x480
                      BoxCase{480, 200, 1, 320, 240, 16, 320, 128},            // multiples of 16
                      BoxCase{10, 4, 1, 320, 240, 16, 16, 16},                 // at least one step
                      BoxCase{0, 0, 1, 640, 360, 2, 640, 360}));               // size unknown: the box

// Exact halves go to the even integer; anything else rounds to the nearest. This matches the
// 104.5-to-104 row in the picture-fit table.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(vm::RoundHalfEven(132.5), 132);
  EXPECT_EQ(vm::RoundHalfEven(133.5), 134);
  EXPECT_EQ(vm::RoundHalfEven(131.49), 131);
  EXPECT_EQ(vm::RoundHalfEven(131.51), 132);
}

// The 640x480 source in a 3GP 176x144 frame gives a 176x132 picture with 6-row bars. PadColor 0 is
// expected for the bars. The aspect is that of the whole frame including bars, 176 / 144 printed
// to 14 decimals.
TEST(JobBuilder, FitsTheSourceWithBlackBarsAndTheFrameAspect) {
  const TOutputOptions r = Build(Entry(".3gp", 176, 144));
  EXPECT_EQ(r.FrameSize, "176x132");
  EXPECT_EQ(r.PadTop, 6);
  EXPECT_EQ(r.PadBottom, 6);
  EXPECT_EQ(r.PadLeft, 0);
  EXPECT_EQ(r.PadRight, 0);
  EXPECT_EQ(r.PadColor, 0u);
  EXPECT_EQ(r.FrameAspectRatio, "1.22222222222222");
}

// A profile's size is a box the frame shrinks to, turned either way, never past the source;
// a typed size and formats of fixed sizes keep the frame exactly, with bars.
TEST(JobBuilder, FitsByTheSizeAsShown) {
  // Each case gives the profile name, extension, requested video encoder, source size and pixel
  // aspect, profile size and whether the user typed that size. It then gives the expected frame,
  // the pad on one side of each axis (both sides are checked against it) and the aspect string.
  struct Case {
    const char* profile;
    const char* extension;
    const char* encoder;
    int sw, sh;
    double pixelAspect;
    int w, h;
    bool typed;
    const char* frameSize;
    int padLeft, padTop;
    const char* aspect;
  } cases[] = {
      // A phone's portrait clip (reported upright) into a landscape profile: turned box.
      {"Test", ".mp4", "", 1080, 1920, 1, 1280, 720, false, "720x1280", 0, 0, "0.5625"},
      {"Test", ".mp4", "", 1080, 1920, 1, 1280, 720, true, "408x720", 436, 0, "1.77777777777778"},
      {"Test", ".mp4", "", 720, 1280, 1, 720, 1280, true, "720x1280", 0, 0, "0.5625"},
      // Smaller than the box: its own size.
      {"Test", ".mp4", "", 320, 240, 1, 1280, 720, false, "320x240", 0, 0, "1.33333333333333"},
      {"Test", ".mp4", "", 1920, 800, 1, 1280, 720, false, "1280x534", 0, 0, "2.39700374531835"},
      // Anamorphic: 640x360 stored with 2:1 pixels shows as 1280x360, square output pixels.
      {"Test", ".mp4", "", 640, 360, 2.0, 1280, 720, false, "1280x360", 0, 0, "3.55555555555556"},
      {"Test", ".mp4", "", 640, 360, 2.0, 1280, 720, true, "1280x360", 0, 180, "1.77777777777778"},
      // RealVideo 1 needs multiples of 16: 320x133.3 becomes 320x128.
      {"Test", ".rm10", "", 480, 200, 1, 320, 240, false, "320x128", 0, 0, "2.5"},
      // Fixed sizes: H.263 (also 3GP's default), Sony's players, DVD and VCD.
      {"Test", ".3gp", "h263", 480, 200, 1, 176, 144, false, "176x76", 0, 34, "1.22222222222222"},
      {"Test", ".3gp", "", 1080, 1920, 1, 176, 144, false, "84x144", 46, 0, "1.22222222222222"},
      {"PSP - MPEG-4 Video (320x240)", ".mp4", "", 1080, 1920, 1, 320, 240, false, "136x240", 92, 0,
       "1.33333333333333"},
      {"Test", ".mpg", "mpeg2video", 1920, 800, 1, 720, 576, false, "720x300", 0, 138, "1.25"},
      {"Test", ".mpg", "mpeg1video", 320, 240, 1, 352, 288, false, "352x264", 0, 12, "1.22222222222222"},
  };
  // All cases run inside one test, so the trace labels each failure with its extension, encoder,
  // source size and typed flag.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " " + c.encoder + " " + std::to_string(c.sw) + "x" +
                 std::to_string(c.sh) + (c.typed ? " typed" : ""));
    TTree e = Entry(c.extension, c.w, c.h);
    e.ProfileName = c.profile;
    e.VideoEncoder = c.encoder;
    e.SourceWidth = c.sw;
    e.SourceHeight = c.sh;
    e.SourcePixelAspect = c.pixelAspect;
    // A typed size keeps the frame exactly and adds bars, where an untyped one shrinks like a box.
    // For example, anamorphic 1280x360 typed into 1280x720 gets 180-row bars, while untyped it
    // stays 1280x360 with aspect 1280 / 360.
    e.UserSize = c.typed;
    const TOutputOptions r = Build(e);
    EXPECT_EQ(r.FrameSize, c.frameSize);
    EXPECT_EQ(r.PadLeft, c.padLeft);
    // Bars are split evenly, so right is checked against the left value and bottom against the top
    // value.
    EXPECT_EQ(r.PadRight, c.padLeft);
    EXPECT_EQ(r.PadTop, c.padTop);
    EXPECT_EQ(r.PadBottom, c.padTop);
    EXPECT_EQ(r.FrameAspectRatio, c.aspect);
  }
}

// A merged item keeps the profile's 1280x720 frame instead of box-fitting to the 320x240 source.
// The 4:3 picture becomes 720 * 4 / 3 = 960 wide, with (1280 - 960) / 2 = 160 columns on each
// side.
TEST(JobBuilder, MergedFilesShareTheProfilesFrame) {
  TTree item = Entry(".mp4", 1280, 720);
  item.IsMerged = true;
  item.SourceWidth = 320;
  item.SourceHeight = 240;
  const TOutputOptions r = Build(item);
  EXPECT_EQ(r.FrameSize, "960x720");  // joined into one stream: one size for every file
  EXPECT_EQ(r.PadLeft, 160);
}

// ExtOptions is a list of key=value lines, each ended by CRLF. Each listed video container gets
// exactly the one pix_fmt line.
TEST(JobBuilder, DeviceContainersGetEightBitFourTwoZeroVideo) {
  const std::string line = "pix_fmt=yuv420p\r\n";
  for (const char* ext : {".mp4", ".3gp", ".mkv", ".webm", ".avi", ".wmv", ".flv", ".mpg", ".ogg", ".mov"})
    EXPECT_EQ(Build(Entry(ext)).ExtOptions, line) << ext;
  EXPECT_EQ(Build(Entry(".rm10")).ExtOptions, line);
  EXPECT_EQ(Build(Entry(".gif")).ExtOptions, "");        // keeps its palette
  // A width and height of 0 make this an audio-only profile, which gets no pixel-format line.
  EXPECT_EQ(Build(Entry(".mp3", 0, 0)).ExtOptions, "");  // no video at all
  EXPECT_EQ(Build(Entry(".wma")).ExtOptions, "");
}

// A chosen aspect keeps the profile size as the frame and passes the aspect string through as
// given. Pads come out as -1 rather than 0, so no bars are set.
TEST(JobBuilder, AChosenAspectStretchesThePicture) {
  TTree e = Entry(".avi", 640, 480);
  e.Aspect = "16:9";
  const TOutputOptions r = Build(e);
  EXPECT_EQ(r.FrameSize, "640x480");
  EXPECT_EQ(r.FrameAspectRatio, "16:9");
  EXPECT_EQ(r.PadTop, -1);
  EXPECT_EQ(r.PadLeft, -1);
}

// Holds one entry to build and the expected value of each output field it checks. The name also
// becomes the gtest instance name through the name lambda of each suite below.
struct RuleCase {
  const char* name;
  TTree entry;
  const char* videoCodec;
  const char* audioCodec;
  const char* fileFormat;
  int sampleRate, channels, audioBitrate;
  bool disableVideo;
  const char* fileExt;
  const char* videoPreset;
  const char* videoTag;
};

// Sets the requested encoders, FourCC code and profile name. An empty string leaves the choice to
// the container, as many rows below show.
TTree With(TTree e, const char* video, const char* audio, const char* fourcc = "",
           const char* profile = "Test") {
  e.VideoEncoder = video;
  e.AudioEncoder = audio;
  e.FourCC = fourcc;
  e.ProfileName = profile;
  return e;
}

// Sets the sample rate and audio bitrate. The 64000 default equals Entry's own bitrate.
TTree Rate(TTree e, std::int64_t sampleRate, std::int64_t audioBitrate = 64000) {
  e.SampleRate = sampleRate;
  e.AudioBitrate = audioBitrate;
  return e;
}

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.name;
}

class ContainerRuleTest : public ::testing::TestWithParam<RuleCase> {};

// Both parameterised suites share these checks. The last one needs the output file name to end in
// FileExt, including composite endings such as "_rv10.rm".
void ExpectRule(const RuleCase& c) {
  const TOutputOptions r = Build(c.entry);
  EXPECT_EQ(r.VideoCodec, c.videoCodec);
  EXPECT_EQ(r.AudioCodec, c.audioCodec);
  EXPECT_EQ(r.FileFormat, c.fileFormat);
  EXPECT_EQ(r.AudioSampleRate, c.sampleRate);
  EXPECT_EQ(r.AudioChannels, c.channels);
  EXPECT_EQ(r.AudioBitrate, c.audioBitrate);
  EXPECT_EQ(r.DisableVideo, c.disableVideo);
  EXPECT_EQ(r.FileExt, c.fileExt);
  EXPECT_EQ(r.VideoPreset, c.videoPreset);
  EXPECT_EQ(r.VideoTag, c.videoTag);
  EXPECT_EQ(r.FileName.substr(r.FileName.size() - r.FileExt.size()), r.FileExt);
}

TEST_P(ContainerRuleTest, CodecsAndAudioFollowTheContainer) {
  ExpectRule(GetParam());
}

// Upper-case ".3GP" and "H263" come out lower-case. H.263 at 176x144 gives 8000 Hz mono at 12200,
// but a lower requested bitrate of 8000 is kept. The same request at 320x240 switches to mpeg4 at
// 44100 stereo and 128000. FLV turns 48000 or an unset rate into 22050 but keeps 11025. The "PSP -
// AVC" profile name alone selects the psp format.
INSTANTIATE_TEST_SUITE_P(
    Rules, ContainerRuleTest,
    ::testing::Values(RuleCase{"Gp3H263Standard", With(Entry(".3GP", 176, 144), "H263", "aac"), "h263",
                               "libfaac", "", 8000, 1, 12200, false, ".3gp", "", ""},
                      RuleCase{"Gp3H263LowRateKept",
                               Rate(With(Entry(".3gp", 176, 144), "h263", "aac"), 44100, 8000), "h263",
                               "libfaac", "", 8000, 1, 8000, false, ".3gp", "", ""},
                      RuleCase{"Gp3H263OtherSizeBecomesMpeg4", With(Entry(".3gp", 320, 240), "h263", "aac"),
                               "mpeg4", "libfaac", "", 44100, 2, 128000, false, ".3gp", "", ""},
                      RuleCase{"G2Mpeg4Kept", Rate(With(Entry(".3g2", 320, 240), "mpeg4", "aac"), 22050),
                               "mpeg4", "libfaac", "", 22050, 2, 64000, false, ".3g2", "", ""},
                      RuleCase{"FlvOddRate", Rate(With(Entry(".flv"), "flv", "mp3"), 48000), "flv",
                               "libmp3lame", "", 22050, 2, 64000, false, ".flv", "", ""},
                      RuleCase{"FlvUnsetRate", Rate(With(Entry(".swf"), "", ""), 0), "", "", "", 22050, 2,
                               64000, false, ".swf", "", ""},
                      RuleCase{"FlvAllowedRate", Rate(With(Entry(".flv"), "", ""), 11025), "", "", "", 11025,
                               2, 64000, false, ".flv", "", ""},
                      RuleCase{"OggUntouched", Rate(With(Entry(".ogg"), "libtheora", "libvorbis"), 48000),
                               "libtheora", "libvorbis", "", 48000, 2, 64000, false, ".ogg", "", ""},
                      RuleCase{"PspByName", With(Entry(".mp4"), "x264", "", "avc1", "PSP - AVC"), "libx264",
                               "", "psp", 44100, 2, 64000, false, ".mp4", "libx264-default", ""},
                      RuleCase{"Mp4WithoutEncoders", With(Entry(".mp4"), "Default", ""), "", "", "", 44100, 2,
                               64000, false, ".mp4", "", ""},
                      RuleCase{"Mp4Ps3Code", With(Entry(".mp4"), "", "", "PS3 "), "", "", "psp", 44100, 2,
                               64000, false, ".mp4", "", ""},
                      RuleCase{"Mp4VideoOnlyChosenGetsAac", With(Entry(".mp4"), "h264", "Default"), "libx264",
                               "libfaac", "", 44100, 2, 64000, false, ".mp4", "libx264-default", ""},
                      RuleCase{"Rm10", With(Entry(".rm10"), "", ""), "rv10", "", "", 44100, 2, 64000, false,
                               "_rv10.rm", "", ""},
                      RuleCase{"Rm20", With(Entry(".RM20"), "", ""), "rv20", "", "", 44100, 2, 64000, false,
                               "_rv20.rm", "", ""},
                      RuleCase{"WmvNamesUnmapped", With(Entry(".wmv"), "WMV3", ""), "wmv3", "wmav2", "",
                               44100, 2, 64000, false, ".wmv", "", ""},
                      RuleCase{"WmvDefaults", With(Entry(".wmv"), "", "wma7"), "wmv2", "wma7", "", 44100, 2,
                               64000, false, ".wmv", "", ""},
                      RuleCase{"MkvIsH264", With(Entry(".mkv"), "", "ac3"), "libx264", "ac3", "", 44100, 2,
                               64000, false, ".mkv", "libx264-default", ""},
                      RuleCase{"WmaWithoutVideo", With(Entry(".wma"), "", "mp3"), "", "wmav2", "", 44100, 2,
                               64000, true, ".wma", "", ""},
                      RuleCase{"AsfMapped", With(Entry(".asf"), "wmv3", "wma7"), "wmv2", "wmav2", "", 44100,
                               2, 64000, false, ".asf", "", ""},
                      RuleCase{"Mpeg1", With(Entry(".mpg"), "", "mp2a", "MPG1"), "mpeg1video", "mp2", "",
                               44100, 2, 64000, false, ".mpg", "", ""},
                      RuleCase{"Mpeg2", With(Entry(".mpg"), "", "", "mpg2"), "mpeg2video", "", "", 44100, 2,
                               64000, false, ".mpg", "", ""},
                      RuleCase{"AviDivx", With(Entry(".avi"), "DivX", "mp3"), "mpeg4", "libmp3lame", "",
                               44100, 2, 64000, false, ".avi", "", "DIVX"},
                      RuleCase{"AviXvid", With(Entry(".avi"), "xvid", "flac"), "libxvid", "flac", "", 44100,
                               2, 64000, false, ".avi", "", ""},
                      RuleCase{"Mp4HevcForApple", With(Entry(".mp4"), "libx265", "aac"), "libx265", "libfaac",
                               "", 44100, 2, 64000, false, ".mp4", "", "hvc1"},
                      RuleCase{"MovHevcForApple", With(Entry(".MOV"), "libx265", "aac"), "libx265", "libfaac",
                               "", 44100, 2, 64000, false, ".mov", "", "hvc1"},
                      RuleCase{"MovH264Untagged", With(Entry(".mov"), "libx264", "aac"), "libx264", "libfaac",
                               "", 44100, 2, 64000, false, ".mov", "", ""},
                      RuleCase{"GifWithoutSound", Rate(With(Entry(".gif"), "gif", ""), 0, 0), "gif", "", "",
                               -1, 2, -1, false, ".gif", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An encoder the entry chose wins over the container's default where the container holds
// it (the loaded libraries tell); the defaults stay for the container's own encoder and for
// one it cannot hold.
class ChosenEncoderTest : public ContainerRuleTest {
 protected:
  // Loads the libav libraries once for the suite, since these cases depend on which encoders the
  // loaded libraries say a container can hold.
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  }
};

// Same checks as ContainerRuleTest, applied to cases whose result depends on the loaded libraries.
TEST_P(ChosenEncoderTest, ChosenWhereTheContainerHoldsIt) {
  ExpectRule(GetParam());
}

// MKV rejects wmv2 and falls back to libx264 with its preset, but keeps mpeg4. WMA turns mp3 into
// wmav2 and keeps wmav1. A 3GP that cannot hold wmv2 gets mpeg4 at 128000, as at a non-H.263 size.
// A DVD keeps a chosen mpeg1video despite its mpg2 code, but rejects libx264 for mpeg2video.
INSTANTIATE_TEST_SUITE_P(
    Chosen, ChosenEncoderTest,
    ::testing::Values(RuleCase{"MkvDefault", With(Entry(".mkv"), "", "aac"), "libx264", "libfaac", "", 44100,
                               2, 64000, false, ".mkv", "libx264-default", ""},
                      RuleCase{"MkvOwnH264", With(Entry(".mkv"), "libx264", "aac"), "libx264", "libfaac", "",
                               44100, 2, 64000, false, ".mkv", "libx264-default", ""},
                      RuleCase{"MkvMpeg4", With(Entry(".mkv"), "mpeg4", "ac3"), "mpeg4", "ac3", "", 44100, 2,
                               64000, false, ".mkv", "", ""},
                      RuleCase{"MkvCannotHoldWmv", With(Entry(".mkv"), "wmv2", "ac3"), "libx264", "ac3", "",
                               44100, 2, 64000, false, ".mkv", "libx264-default", ""},
                      RuleCase{"WmaV1", With(Entry(".wma", 0, 0), "", "wmav1"), "", "wmav1", "", 44100, 2,
                               64000, true, ".wma", "", ""},
                      RuleCase{"WmaIsNoMp3", With(Entry(".wma", 0, 0), "", "mp3"), "", "wmav2", "", 44100, 2,
                               64000, true, ".wma", "", ""},
                      RuleCase{"Gp3H264", With(Entry(".3gp", 320, 240), "libx264", "aac"), "libx264",
                               "libfaac", "", 44100, 2, 64000, false, ".3gp", "", ""},
                      RuleCase{"Gp3H264AtAnH263Size", With(Entry(".3gp", 176, 144), "h264", "aac"), "libx264",
                               "libfaac", "", 44100, 2, 64000, false, ".3gp", "libx264-default", ""},
                      RuleCase{"Gp3CannotHoldWmv", With(Entry(".3gp", 320, 240), "wmv2", "aac"), "mpeg4",
                               "libfaac", "", 44100, 2, 128000, false, ".3gp", "", ""},
                      RuleCase{"Gp3DefaultIsH263", With(Entry(".3gp", 176, 144), "", ""), "", "", "", 8000, 1,
                               12200, false, ".3gp", "", ""},
                      RuleCase{"DvdChosenMpeg1", With(Entry(".mpg"), "mpeg1video", "mp2", "mpg2"),
                               "mpeg1video", "mp2", "", 44100, 2, 64000, false, ".mpg", "", ""},
                      RuleCase{"DvdCannotHoldH264", With(Entry(".mpg"), "libx264", "ac3", "mpg2"),
                               "mpeg2video", "ac3", "", 44100, 2, 64000, false, ".mpg", "", ""},
                      RuleCase{"WmvChosen", With(Entry(".wmv"), "wmv1", "wmav1"), "wmv1", "wmav1", "", 44100,
                               2, 64000, false, ".wmv", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An audio profile disables video and leaves the frame size and aspect empty. Its mp3 request is
// mapped to libmp3lame.
TEST(JobBuilder, AudioProfileHasNoVideo) {
  const TOutputOptions r = Build(With(Entry(".mp3", 0, 0), "", "mp3"));
  EXPECT_TRUE(r.DisableVideo);
  EXPECT_EQ(r.FrameSize, "");
  EXPECT_EQ(r.FrameAspectRatio, "");
  EXPECT_EQ(r.AudioCodec, "libmp3lame");
}

// A frame rate is written as its decimal text, and EffectOn comes out as CustomHook. Join stays
// false outside a joining pass, and the entry's ID becomes the Tag.
TEST(JobBuilder, EntryFieldsReachTheRecord) {
  TTree e = Entry(".avi", 640, 480);
  e.FrameRate = 29.97;
  e.Volume = 512;
  e.Norm = 2;
  e.EffectOn = true;
  const TOutputOptions r = Build(e);
  EXPECT_EQ(r.Tag, 7);
  EXPECT_EQ(r.FrameRate, "29.97");
  EXPECT_EQ(r.VideoBitrate, 384000);
  EXPECT_EQ(r.AudioVolume, 512);
  EXPECT_EQ(r.TargetNorm, 2);
  EXPECT_FALSE(r.DisableSubtitle);  // subtitle tracks go along unless the entry leaves them out
  EXPECT_TRUE(r.CustomHook);
  EXPECT_FALSE(r.Join);

  // Second build: volume -1 passes through, a Norm of 5 comes out as 0, and a frame rate of 0
  // gives an empty FrameRate string.
  e.Volume = -1;
  e.Norm = 5;
  e.FrameRate = 0;  // the source's rate
  const TOutputOptions kept = Build(e);
  EXPECT_EQ(kept.AudioVolume, -1);
  EXPECT_EQ(kept.TargetNorm, 0);
  EXPECT_EQ(kept.FrameRate, "");

  e.SubtitlesOff = true;
  EXPECT_TRUE(Build(e).DisableSubtitle);
}

// A "---" profile and a "Done" state both make BuildOutputOptions return false. The placeholder
// FileName shows the record is left untouched.
TEST(JobBuilder, EntriesWithoutProfileOrDoneAreNotBuilt) {
  for (const char* state : {"Ready", "Done"}) {
    TTree e = Entry(".avi");
    e.State = state;
    if (std::string(state) == "Ready") e.ProfileName = "---";
    TOutputOptions r;
    r.FileName = "untouched";
    EXPECT_FALSE(TJobBuilder().BuildOutputOptions(e, r));
    EXPECT_EQ(r.FileName, "untouched");
  }
}

// The entry passed by reference has its encoder names rewritten: "Default" becomes empty and "MP3"
// becomes lower-case.
TEST(JobBuilder, EncoderNamesOfTheEntryAreNormalised) {
  TTree e = With(Entry(".avi"), "Default", "MP3");
  TOutputOptions r;
  ASSERT_TRUE(TJobBuilder().BuildOutputOptions(e, r));
  EXPECT_EQ(e.VideoEncoder, "");
  EXPECT_EQ(e.AudioEncoder, "mp3");
}

// The Edge values are the kept area's coordinates, while the crop options measure from each side.
// So the bottom crop is 288 - 200 = 88 and the right crop is 352 - 330 = 22. The kept 320x180 then
// box-fits to 176 wide at 176 * 180 / 320 = 99 rows.
TEST(JobBuilder, CropsToTheKeptEdgesAndFitsTheKeptSize) {
  TTree e = Entry(".mp4", 176, 144);
  e.SourceWidth = 352;
  e.SourceHeight = 288;
  e.CropOn = true;
  e.EdgeLeft = 10;
  e.EdgeTop = 20;
  e.EdgeRight = 330;
  e.EdgeBottom = 200;  // kept 320x180
  const TOutputOptions r = Build(e);
  // The crop lines come before the pixel-format line, in the order top, bottom, left, right.
  EXPECT_EQ(r.ExtOptions,
            "croptop=20\r\ncropbottom=88\r\ncropleft=10\r\ncropright=22\r\npix_fmt=yuv420p\r\n");
  EXPECT_EQ(r.FrameSize, "176x100");  // 176x99 to the even 100, no bars
  EXPECT_EQ(r.PadTop, 0);
  // Cropping changes only the options; the entry's source size stays 352.
  EXPECT_EQ(e.SourceWidth, 352);
}

// In accurate mode the start goes on the output and the input has none; otherwise it goes on the
// input and the output has none. Either way the Duration is end minus start, 70'000'000 -
// 10'000'000.
TEST(JobBuilder, ClipModeDecidesWhereTheStartIsApplied) {
  TTree e = Entry(".avi");
  e.ClipOn = true;
  e.ClipStart = 10'000'000;
  e.ClipEnd = 70'000'000;
  // The settings in brace order are the output folder, the folder that holds Merge, and the clip
  // mode chosen here.
  TJobBuilder accurate({"", "", true});
  TJobBuilder speed({"", "", false});
  EXPECT_EQ(accurate.BuildInputOptions(e).StartTime, vm::kNoTime);
  EXPECT_EQ(speed.BuildInputOptions(e).StartTime, 10'000'000);
  TOutputOptions a, s;
  ASSERT_TRUE(accurate.BuildOutputOptions(e, a));
  ASSERT_TRUE(speed.BuildOutputOptions(e, s));
  EXPECT_EQ(a.StartTime, 10'000'000);
  EXPECT_EQ(s.StartTime, vm::kNoTime);
  EXPECT_EQ(a.Duration, 60'000'000);
  EXPECT_EQ(s.Duration, 60'000'000);
}

// Paths ending in .MP3 or .flac, matched case-insensitively, get vn=1 on input. A video extension
// or none at all gets no options, and the input file name is always the path itself.
TEST(JobBuilder, AudioOnlySourcesReadNoVideo) {
  TTree e = Entry(".mp3", 0, 0);
  for (const auto& [path, options] : std::vector<std::pair<std::string, std::string>>{
           {"/m/song.MP3", "vn=1"}, {"/m/a.flac", "vn=1"}, {"/m/clip.avi", ""}, {"/m/no_extension", ""}}) {
    e.FilePath = path;
    EXPECT_EQ(TJobBuilder().BuildInputOptions(e).ExtOptions, options) << path;
    EXPECT_EQ(TJobBuilder().BuildInputOptions(e).FileName, path);
  }
}

// Each build picks a name no existing file has: _(new), then _(new_1), then _(new_2). The file
// written after each build makes the next one step aside. The folder is given without its trailing
// slash yet joined with one, and ".3GP" becomes ".3gp".
TEST(JobBuilder, OutputNamesNeverReplaceAFile) {
  const std::string dir = vmtest::ScratchDir("job_builder_names");
  const TJobBuilder builder({dir.substr(0, dir.size() - 1), "", true});
  std::vector<std::string> expected = {dir + "clip_(new).3gp", dir + "clip_(new_1).3gp",
                                       dir + "clip_(new_2).3gp"};
  for (const std::string& name : expected) {
    TTree e = Entry(".3GP");
    TOutputOptions r;
    ASSERT_TRUE(builder.BuildOutputOptions(e, r));
    EXPECT_EQ(r.FileName, name);
    std::ofstream(r.FileName) << "taken";
  }
}

TEST(JobBuilder, MergedItemsWriteTheirFirstPassIntoMerge) {
  TTree e = Entry(".avi");
  e.IsMerged = true;
  e.FilePath = "Merged Item 1";
  const std::string dir = vmtest::ScratchDir("job_builder_merge");
  // The first pass of a merged item goes into Merge under the second folder, not the output
  // folder. Its aspect is the 640x480 frame's 4:3.
  TOutputOptions r = Build(e, {"/nowhere/out", dir, true, false, false});
  EXPECT_EQ(r.FileName, dir + "Merge/Merge_Temp_(new).avi");
  EXPECT_EQ(r.FrameAspectRatio, "1.33333333333333");

  // The joining pass: the picture is fitted already; the aspect is the profile's frame.
  TTree joined = Entry(".avi", 640, 360);
  joined.Aspect = "1";
  joined.EffectOn = true;
  // With both later flags set, the output goes to the output folder with no doubled slash. The
  // aspect "1" gives way to 640 / 360, Join is set, and CustomHook stays off even though EffectOn
  // is set.
  r = Build(joined, {"/out/", dir, true, true, true});
  EXPECT_EQ(r.FileName, "/out/clip_(new).avi");
  EXPECT_EQ(r.FrameAspectRatio, "1.77777777777778");
  EXPECT_TRUE(r.Join);
  EXPECT_FALSE(r.CustomHook);
}

}  // namespace
