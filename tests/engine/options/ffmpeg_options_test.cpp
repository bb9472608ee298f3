/*
 * Tests the option parser that turns ffmpeg-style name/value pairs into a TOptionState, into
 * generic codec, format and scaler contexts, and into lists of private options. Bad values are
 * reported by throwing FFmpegException with the text the user sees. The OptionsTest fixture loads
 * the transcoder libraries once per suite, routes the shared logger into a per-test list and
 * resets the options before each test, so every test starts from defaults. Options that act
 * outside the state, such as video hooks, new streams, total duration and the automatic target
 * norm, go through a TOptionHost that a test installs with SetHost.
 */
#include "engine/options/ffmpeg_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "common/program_dir.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "engine/ffmpeg_logger.h"
#include "engine/options/codec_compat.h"
#include "support/test_paths.h"

using namespace vm;

namespace {

struct LogLine {
  TLogLevel level;
  std::string text;
};

class OptionsTest : public ::testing::Test {
 protected:
  // The libraries are loaded once for the whole suite, because every generic context and option
  // lookup calls into them.
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(LoadAVLib(kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  }

  void SetUp() override {
    TFFLogger& log = TFFLogger::Instance();
    // With main-thread delivery off, the handler runs inside the logging call, so a test can
    // inspect logs right after SetOption without pumping.
    log.SetTriggerEventInMainThread(false);
    log.SetLogLevel(llDebug);
    log.SetOnLog([this](TFFBaseComponent*, std::uint32_t, TLogLevel level, const std::string& m) {
      logs.push_back({level, m});
    });
    // Reset runs before every test so that no state or generic context carries over from the
    // previous one.
    opts.Reset();
  }
  void TearDown() override {
    // The handler captures this, so it must be removed before the fixture is destroyed; the level
    // goes back to info for tests outside this suite.
    TFFLogger::Instance().SetOnLog(nullptr);
    TFFLogger::Instance().SetLogLevel(llInfo);
  }

  // Reads an integer option from the generic video codec context; a failed read records a test
  // failure and returns 0.
  std::int64_t VideoInt(const char* name) {
    std::int64_t v = 0;
    EXPECT_GE(lav::av_opt_get_int(opts.GenericCodecContext(mkVideo), name, 0, &v), 0) << name;
    return v;
  }
  // Returns the exception text, or an empty string when SetOption accepts the value.
  std::string ErrorOf(const std::string& name, const std::string& value) {
    try {
      opts.SetOption(name, value);
    } catch (const FFmpegException& e) {
      return e.what();
    }
    return "";
  }
  bool Logged(const std::string& text, TLogLevel level) {
    for (const auto& l : logs)
      if (l.text == text && l.level == level) return true;
    return false;
  }

  TFFmpegOptions opts;
  std::vector<LogLine> logs;
};

TEST_F(OptionsTest, ResetRestoresEveryDefaultAndRenewsTheGenericContexts) {
  opts.SetOption("s", "640x480");
  opts.SetOption("an", "");
  opts.SetOption("vcodec", "copy");
  opts.SetOption("map", "0.0");
  opts.SetOption("g", "99");
  opts.Reset();
  const TOptionState& s = opts.State();
  EXPECT_EQ(s.FrameWidth, 0);
  EXPECT_EQ(s.FrameHeight, 0);
  // -1 marks a pixel or sample format that is not yet chosen.
  EXPECT_EQ(s.FramePixFmt, -1);
  EXPECT_EQ(s.AudioSampleFmt, -1);
  EXPECT_EQ(s.PadColor[0], 16);
  EXPECT_EQ(s.PadColor[1], 128);
  EXPECT_EQ(s.PadColor[2], 128);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.MaxFrames[k], 2147483647);
  EXPECT_EQ(s.FrameRate.num, 0);
  EXPECT_EQ(s.FrameRate.den, 0);
  EXPECT_EQ(s.IntraDcPrecision, 8);
  EXPECT_EQ(s.LoopOutput, -1);
  EXPECT_EQ(s.TopFieldFirst, -1);
  EXPECT_EQ(s.AudioSampleRate, 44100);
  EXPECT_EQ(s.AudioChannels, 2);
  EXPECT_FLOAT_EQ(s.AudioQScale, -99999.0f);
  EXPECT_FALSE(s.AudioDisable);
  EXPECT_FALSE(s.VideoStreamCopy);
  EXPECT_FLOAT_EQ(s.MuxPreload, 0.5f);
  EXPECT_FLOAT_EQ(s.MuxMaxDelay, 0.7f);
  EXPECT_EQ(s.RecordingTime, INT64_MAX);
  EXPECT_EQ(s.StartTime, 0);
  EXPECT_EQ(s.VideoSyncMethod, -1);
  EXPECT_FLOAT_EQ(s.AudioDriftThreshold, 0.1f);
  EXPECT_EQ(s.AudioVolume, 256);
  EXPECT_EQ(s.Verbose, 1);
  EXPECT_FLOAT_EQ(s.DtsDeltaThreshold, 10.0f);
  // Index 19 is the last of the 20 per-stream scale slots; index 20 is refused with the
  // MAX_STREAMS(20) error below.
  EXPECT_EQ(s.InputTsScale[19], 1.0);
  EXPECT_TRUE(s.StreamMaps.empty());
  EXPECT_TRUE(opts.SetNames().empty());
  for (int k = 0; k < kMediaKinds; ++k) EXPECT_NE(opts.GenericCodecContext(TMediaKind(k)), nullptr);
  ASSERT_NE(opts.GenericFormatContext(), nullptr);
  ASSERT_NE(opts.GenericScalerContext(), nullptr);
  // After Reset the generic video context is new, so "g" reads the library's default of 12 rather
  // than the 99 set above.
  EXPECT_EQ(VideoInt("g"), 12);  // the library's default again
  EXPECT_EQ(opts.ScalerFlags(), SWS_BICUBIC);
}

TEST_F(OptionsTest, OptionsChangeTheirState) {
  const TOptionState& s = opts.State();
  // Each case applies one option and then checks its effect. The cases run in order on one state
  // with no reset between them, so later checks can depend on earlier ones: "vcodec mpeg4" still
  // sees VideoStreamCopy from the "copy" case before it. Worked values from the table: "t
  // 00:00:10.5" is 10500000 microseconds, "ss 2" is 2000000, "r 29.97" becomes 30000/1001, "12.5"
  // becomes 25/2, and "vtag DIVX" packs its letters little-endian into 0x58564944.
  struct Case {
    const char* name;
    const char* value;
    // Checked right after the option is set; it reads the state through the captured reference s.
    std::function<bool()> holds;
  } cases[] = {
      {"an", "", [&] { return s.AudioDisable; }},
      {"an", "0", [&] { return !s.AudioDisable; }},
      {"vn", "1", [&] { return s.VideoDisable; }},
      {"f", "pgmyuv", [&] { return s.ForcedFormatName == "image2" && s.PgmyuvCompat; }},
      {"map", "0.1:1.0",
       [&] {
         // "0.1:1.0" gives file 0, stream 1, synced to file 1, stream 0.
         const auto& m = s.StreamMaps.back();
         return m.FileIndex == 0 && m.StreamIndex == 1 && m.SyncFileIndex == 1 && m.SyncStreamIndex == 0;
       }},
      {"map", "1.2",
       [&] {
         // Without a ":sync" part, the sync indices repeat the mapped stream itself.
         const auto& m = s.StreamMaps.back();
         return m.FileIndex == 1 && m.StreamIndex == 2 && m.SyncFileIndex == 1 && m.SyncStreamIndex == 2;
       }},
      {"map_meta_data", "1:0",
       [&] { return s.MetaDataMaps.back().OutFile == 1 && !s.MetaDataMaps.back().InFile; }},
      {"t", "00:00:10.5", [&] { return s.RecordingTime == 10500000; }},
      {"ss", "2", [&] { return s.StartTime == 2000000; }},
      {"itsoffset", "-1.5", [&] { return s.InputTsOffset == -1500000; }},
      {"timestamp", "1970-01-02T00:00:00.6Z", [&] { return s.RecordingTimestamp == 86401; }},
      {"itsscale", "3:0.5", [&] { return s.InputTsScale[3] == 0.5; }},
      {"metadata", "title=A=B",
       [&] { return s.Metadata.back() == std::make_pair(std::string("title"), std::string("A=B")); }},
      {"vtag", "DIVX", [&] { return s.VideoCodecTag == 0x58564944u; }},
      {"s", "vga", [&] { return s.FrameWidth == 640 && s.FrameHeight == 480; }},
      {"r", "ntsc", [&] { return s.FrameRate.num == 30000 && s.FrameRate.den == 1001; }},
      {"r", "29.97", [&] { return s.FrameRate.num == 30000 && s.FrameRate.den == 1001; }},
      {"r", "23.976", [&] { return s.FrameRate.num == 24000 && s.FrameRate.den == 1001; }},
      {"r", "12.5", [&] { return s.FrameRate.num == 25 && s.FrameRate.den == 2; }},
      {"r", "30", [&] { return s.FrameRate.num == 30 && s.FrameRate.den == 1; }},
      {"r", "25/2", [&] { return s.FrameRate.num == 25 && s.FrameRate.den == 2; }},
      {"aspect", "16:9", [&] { return std::abs(s.FrameAspectRatio - 16.0 / 9.0) < 1e-9; }},
      {"aspect", "1.5", [&] { return s.FrameAspectRatio == 1.5; }},
      {"pix_fmt", "yuv422p", [&] { return s.FramePixFmt == AV_PIX_FMT_YUV422P; }},
      {"sample_fmt", "s16", [&] { return s.AudioSampleFmt == AV_SAMPLE_FMT_S16; }},
      {"sample_fmt", "nope", [&] { return s.AudioSampleFmt == -1; }},
      {"vbsf", "h264_mp4toannexb=x",
       [&] { return s.VideoBitstreamFilters == std::vector<std::string>{"h264_mp4toannexb"}; }},
      {"absf", "=aac_adtstoasc", [&] { return s.AudioBitstreamFilters.empty(); }},
      {"ar", "0", [&] { return s.AudioSampleRate == 44100; }},
      {"ac", "1", [&] { return s.AudioChannels == 1; }},
      {"padtop", "-5", [&] { return s.FramePadTop == 0; }},
      {"padbottom", "8", [&] { return s.FramePadBottom == 8; }},
      {"vcodec", "copy", [&] { return s.VideoStreamCopy && s.VideoCodecName.empty(); }},
      {"vcodec", "mpeg4", [&] { return s.VideoStreamCopy && s.VideoCodecName == "mpeg4"; }},
      {"acodec", "libfaac", [&] { return s.AudioCodecName == "aac"; }},
      {"copyts", "0", [&] { return s.CopyTs; }},
      {"fs", "5000000000", [&] { return s.LimitFilesize == 5000000000LL; }},
      {"muxpreload", "0.25", [&] { return s.MuxPreload == 0.25f; }},
      {"pass", "2", [&] { return s.DoPass == 2; }},
      {"vol", "512", [&] { return s.AudioVolume == 512; }},
      {"programid", "7", [&] { return s.OptProgramID == 7; }},
      {"vstats", "",
       [&] {
         // The default vstats file lies in the program folder and is 17 characters longer than it:
         // "vstats_" plus 10 more.
         return s.VStatsFilename.rfind(ProgramDir() + "vstats_", 0) == 0 &&
                s.VStatsFilename.size() == ProgramDir().size() + 17;
       }},
      {"xyz", "1", [&] { return opts.SetNames().empty(); }},
  };
  // Several cases accept odd values without an error: "sample_fmt nope" leaves -1, "ar 0" keeps
  // 44100, "padtop -5" stays 0, "copyts 0" still sets CopyTs, and the unknown "xyz" adds no set
  // name.
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.name, c.value), "") << c.name << " " << c.value;
    EXPECT_TRUE(c.holds()) << c.name << " " << c.value;
  }
}

// Each case must throw with exactly the given text, and ErrorOf turns that into a comparison of
// strings.
TEST_F(OptionsTest, BadValuesRaiseTheUsersText) {
  struct Case {
    const char* name;
    const char* value;
    const char* error;
  } cases[] = {
      {"threads", "2", "TODO: option - threads"},
      {"r", "abc", "Incorrect frame rate"},
      {"s", "abc", "Incorrect frame size"},
      {"aspect", "0", "Incorrect aspect ratio specification."},
      {"aspect", "4:0", "Incorrect aspect ratio specification."},
      {"pix_fmt", "nope", "Unknown pixel format requested: nope"},
      {"qscale", "0", "qscale must be > 0.0 and <= 255"},
      {"qscale", "256", "qscale must be > 0.0 and <= 255"},
      {"pass", "3", "pass number can be only 1 or 2"},
      {"vtag", "DIV", "video tag parameter must be 4 chars"},
      {"atag", "mp4a1", "audio tag parameter must be 4 chars"},
      {"stag", "", "subtitle tag parameter must be 4 chars"},
      {"metadata", "title", "Missing ="},
      {"itsscale", "20:1", "stream index over MAX_STREAMS(20)"},
      {"t", "abc", "Invalid duration specification for t: abc"},
      {"timestamp", "garbage", "Invalid date specification for timestamp: garbage"},
      {"intra_matrix", "1,2,3", "Syntax error in matrix \"1,2,3\" at coeff 2"},
      {"vbsf", " nosuch ", "Unknown bitstream filter nosuch"},
      {"vhook", "x.so|-a", "Failed to add video hook function: x.so|-a"},
      {"newvideo", "", "At least one output file must be specified"},
      {"vframes", "abc", "'abc' is not a valid integer value"},
      {"muxdelay", "1,5", "'1,5' is not a valid floating point value"},
      {"target", "pal-foo", "Unknown target type"},
      {"vpre", "nosuch", "Preset \"nosuch\" not found"},
  };
  // The cases share one state, so a case that throws partway could leave a change behind for the
  // later cases.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.name, c.value), c.error) << c.name << " " << c.value;
}

// These options are accepted without changing anything; their only effect is a log line at the
// level checked.
TEST_F(OptionsTest, IgnoredOptionsOnlyLog) {
  opts.SetOption("L", "");
  opts.SetOption("benchmark", "1");
  opts.SetOption("timelimit", "10");
  EXPECT_TRUE(Logged("Do nothing: option - L", llInfo));
  EXPECT_TRUE(Logged("Do nothing: option - benchmark", llInfo));
  EXPECT_TRUE(Logged("Warning: -timelimit not implemented on Windows", llWarning));
  opts.SetOption("f", "pgmyuv");
  EXPECT_TRUE(Logged("pgmyuv format is deprecated, use image2", llInfo));
}

// All 64 coefficients are given, so the whole matrix is filled and stored.
TEST_F(OptionsTest, MatrixFillsAllCoefficients) {
  std::string values;
  // Builds "1,2,...,64" with no comma after the last value.
  for (int i = 1; i <= 64; ++i) values += std::to_string(i) + (i < 64 ? "," : "");
  opts.SetOption("inter_matrix", values);
  ASSERT_TRUE(opts.State().InterMatrix.has_value());
  EXPECT_EQ((*opts.State().InterMatrix)[0], 1);
  EXPECT_EQ((*opts.State().InterMatrix)[63], 64);
  // Setting the inter matrix leaves the intra matrix unset.
  EXPECT_FALSE(opts.State().IntraMatrix.has_value());
}

TEST_F(OptionsTest, PadColorArithmetic) {
  struct {
    // The red part sits in the low byte and blue in the high byte. Y uses the 0.299/0.587/0.114
    // weights: 255 times 0.299 is about 76 for red, 0.587 gives about 150 for green and 0.114
    // about 29 for blue. Black and white keep U and V at 128.
    int rgb, y, u, v;
  } cases[] = {{0x0000FF, 76, 85, 255},  // pure red
               {0x000000, 0, 128, 128},
               {0xFFFFFF, 255, 128, 128},
               {0xFF0000, 29, 255, 107},  // pure blue: V's shift rounds down below zero
               {0x00FF00, 150, 43, 21}};
  // Each padcolor replaces the previous color completely.
  for (const auto& c : cases) {
    opts.SetOption("padcolor", std::to_string(c.rgb));
    EXPECT_EQ(opts.State().PadColor[0], c.y) << c.rgb;
    EXPECT_EQ(opts.State().PadColor[1], c.u) << c.rgb;
    EXPECT_EQ(opts.State().PadColor[2], c.v) << c.rgb;
  }
}

TEST_F(OptionsTest, CropBandsAreCheckedAgainstTheCurrentFrame) {
  const char* vertical =
      "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and "
      "scale "
      "second.";
  const char* horizontal =
      "Horizontal crop dimensions are outside the range of the original image.\nRemember to crop first and "
      "scale second.";
  opts.SetOption("s", "720x576");
  // Cropping 200 from the top reduces the 576-line frame to 376 lines.
  opts.SetOption("croptop", "200");
  EXPECT_EQ(opts.State().FrameTopBand, 200);
  EXPECT_EQ(opts.State().FrameHeight, 376);
  // A bottom band of 376 would use up all 376 remaining lines, so it is refused; the same holds
  // for a left band of 720 on a 720-wide frame.
  EXPECT_EQ(ErrorOf("cropbottom", "376"), vertical);
  EXPECT_EQ(ErrorOf("cropleft", "720"), horizontal);
  // A negative band is ignored and the width stays 720; a band of 20 then gives 700.
  opts.SetOption("cropright", "-4");
  EXPECT_EQ(opts.State().FrameWidth, 720);
  opts.SetOption("cropright", "20");
  EXPECT_EQ(opts.State().FrameWidth, 700);

  opts.Reset();
  opts.SetOption("s", "720x576");
  EXPECT_EQ(ErrorOf("croptop", "576"), vertical);
  // Nothing to crop on an input without a picture is not an error.
  opts.Reset();
  // With no frame size set, a zero band is accepted.
  EXPECT_EQ(ErrorOf("croptop", "0"), "");
}

TEST_F(OptionsTest, BitrateWarningAndGenericSetNames) {
  // The value is stored unchanged as 128 bits/s, but a rate this low also logs the kbits/s
  // warning.
  opts.SetOption("ab", "128");
  std::int64_t bitrate = 0;
  lav::av_opt_get_int(opts.GenericCodecContext(mkAudio), "b", 0, &bitrate);
  EXPECT_EQ(bitrate, 128);
  const char* warning =
      "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s";
  EXPECT_TRUE(Logged(warning, llWarning));
  logs.clear();
  opts.SetOption("ab", "128000");
  opts.SetOption("vb", "800000");
  EXPECT_FALSE(Logged(warning, llWarning));
  EXPECT_EQ(VideoInt("b"), 800000);
  opts.SetOption("g", "48");
  opts.SetOption("packetsize", "2048");
  opts.SetOption("sws_flags", "bilinear");
  EXPECT_EQ(opts.ScalerFlags(), SWS_BILINEAR);
  // Every generic setting is recorded in call order under the name it was given, so "ab" appears
  // twice while "vb" is stored as the library's "b".
  EXPECT_EQ(opts.SetNames(), (std::vector<std::string>{"ab", "ab", "b", "g", "packetsize", "sws_flags"}));
  // Blank and non-numeric values are refused with false and keep the earlier 48.
  EXPECT_FALSE(opts.GenericSet("g", "  "));
  EXPECT_FALSE(opts.GenericSet("g", "notanumber"));
  EXPECT_EQ(VideoInt("g"), 48);

  // The set names reach a real encoder and muxer of the right kind only.
  const AVCodec* mpeg4 = lav::avcodec_find_encoder_by_name("mpeg4");
  ASSERT_NE(mpeg4, nullptr);
  TCodecContextPtr video(lav::avcodec_alloc_context3(mpeg4));
  // Copying to a real encoder context carries the recorded settings of that media kind, giving
  // gop_size 48 and bit_rate 800000.
  opts.CopyCodecOptions(mkVideo, video.get(), true);
  EXPECT_EQ(video->gop_size, 48);
  EXPECT_EQ(video->bit_rate, 800000);
  const AVCodec* mp2 = lav::avcodec_find_encoder_by_name("mp2");
  TCodecContextPtr audio(lav::avcodec_alloc_context3(mp2));
  opts.CopyCodecOptions(mkAudio, audio.get(), true);
  // The second "ab" of 128000 is the value that reaches the audio encoder.
  EXPECT_EQ(audio->bit_rate, 128000);
  EXPECT_NE(audio->gop_size, 48);  // a video setting stays off the audio encoder
  // "muxrate" belongs to the MPEG muxers themselves now.
  EXPECT_TRUE(opts.GenericSet("muxrate", "1411200"));
  AVFormatContext* raw = nullptr;
  ASSERT_GE(lav::avformat_alloc_output_context2(&raw, nullptr, "vcd", nullptr), 0);
  TFormatContextPtr mux(raw);
  opts.CopyFormatOptions(mux.get(), true);
  EXPECT_EQ(mux->packet_size, 2048u);
  std::int64_t muxrate = 0;
  lav::av_opt_get_int(mux->priv_data, "muxrate", 0, &muxrate);
  EXPECT_EQ(muxrate, 1411200);
}

TEST_F(OptionsTest, DebugSettingRaisesTheLogLevel) {
  TFFLogger::Instance().SetLogLevel(llInfo);
  // Setting the codec debug flags also raises the logger to debug.
  opts.SetOption("debug", "pict");
  EXPECT_EQ(TFFLogger::Instance().LogLevel(), llDebug);
}

TEST_F(OptionsTest, LogLevelByNameOrNumber) {
  opts.SetOption("loglevel", "debug");
  EXPECT_EQ(TFFLogger::Instance().LogLevel(), llDebug);
  EXPECT_EQ(TFFLogger::Instance().LibraryThreshold(), 48);
  opts.SetOption("loglevel", "24");
  EXPECT_EQ(TFFLogger::Instance().LogLevel(), llWarning);
  // Level names are accepted in any letter case.
  opts.SetOption("loglevel", "Quiet");
  EXPECT_EQ(TFFLogger::Instance().LogLevel(), llQuiet);
}

TEST_F(OptionsTest, TargetsSetTheirNormsSettings) {
  // One target sets many values at once: a 352x288 frame at 25/1, "g" 15, maxrate 1150000,
  // mpeg1video with mp2 in a vcd container, a preload of 0.44 and a 4:3 aspect ratio, whose choice
  // is logged.
  opts.SetOption("target", "pal-vcd");
  const TOptionState& s = opts.State();
  EXPECT_EQ(s.FrameWidth, 352);
  EXPECT_EQ(s.FrameHeight, 288);
  EXPECT_EQ(s.FrameRate.num, 25);
  EXPECT_EQ(s.FrameRate.den, 1);
  EXPECT_EQ(VideoInt("g"), 15);
  EXPECT_EQ(VideoInt("maxrate"), 1150000);
  EXPECT_EQ(s.VideoCodecName, "mpeg1video");
  EXPECT_EQ(s.AudioCodecName, "mp2");
  EXPECT_EQ(s.ForcedFormatName, "vcd");
  EXPECT_FLOAT_EQ(s.MuxPreload, 0.44f);
  EXPECT_DOUBLE_EQ(s.FrameAspectRatio, 4.0 / 3.0);
  EXPECT_TRUE(Logged("Assuming 4:3 for aspect ratio", llInfo));
  // The muxer-specific muxrate is kept as a format private option rather than in the generic
  // context.
  EXPECT_EQ(opts.FormatPrivateOptions(),
            (std::vector<std::pair<std::string, std::string>>{{"muxrate", "1411200"}}));

  // "vcd" on a 29.97 frame/s input finds NTSC by itself.
  opts.Reset();
  // With no norm in the name, a frame rate of 30000/1001 selects NTSC: 240 lines and a GOP of 18.
  opts.State().FrameRate = {30000, 1001};
  opts.SetOption("target", "vcd");
  EXPECT_EQ(opts.State().FrameHeight, 240);
  EXPECT_EQ(VideoInt("g"), 18);
  EXPECT_TRUE(Logged("Assuming NTSC for target.", llVerbose));

  opts.Reset();
  opts.SetOption("target", "ntsc-dvd");
  EXPECT_EQ(opts.State().FrameWidth, 720);
  EXPECT_EQ(opts.State().FrameHeight, 480);
  EXPECT_EQ(opts.State().AudioCodecName, "ac3");
  EXPECT_EQ(opts.State().AudioSampleRate, 48000);
  EXPECT_DOUBLE_EQ(opts.State().FrameAspectRatio, 16.0 / 9.0);

  opts.Reset();
  // The target overrides an earlier channel count, here from 1 to 2.
  opts.State().AudioChannels = 1;
  opts.SetOption("target", "pal-svcd");
  EXPECT_EQ(opts.State().FrameWidth, 480);
  EXPECT_EQ(opts.State().AudioChannels, 2);
  // scan_offset goes to the video encoder as a private option.
  EXPECT_EQ(opts.PrivateOptions(mkVideo),
            (std::vector<std::pair<std::string, std::string>>{{"scan_offset", "1"}}));

  opts.Reset();
  opts.SetOption("target", "film-dv50");
  EXPECT_EQ(opts.State().FramePixFmt, AV_PIX_FMT_YUV422P);
  EXPECT_EQ(opts.State().FrameRate.num, 24000);
  EXPECT_EQ(opts.State().ForcedFormatName, "dv");

  // The automatic norm needs a frame rate; without a hit the default norm decides.
  opts.Reset();
  // A bare "dvd" with no frame rate set and no host cannot choose a norm, so it throws.
  EXPECT_EQ(ErrorOf("target", "dvd"), "frame_rate is invalid.");
  opts.State().FrameRate = {15, 1};
  // 15 frames/s matches neither norm, so the default "pal" decides: 576 lines and yuv420p.
  opts.SetTarget("dv", "auto", "pal");
  EXPECT_EQ(opts.State().FrameHeight, 576);
  EXPECT_EQ(opts.State().FramePixFmt, AV_PIX_FMT_YUV420P);
}

TEST_F(OptionsTest, AutomaticNormAsksTheOpenedInputs) {
  struct Host : TOptionHost {
    // The state holds 10 frames/s, but the host reports an input at 25/1, and the result is PAL's
    // 576 lines.
    std::vector<AVRational> InputVideoFrameRates() const override { return {{1, 1}, {25, 1}}; }
  } host;
  opts.SetHost(&host);
  opts.State().FrameRate = {10, 1};
  opts.SetOption("target", "dvd");
  EXPECT_EQ(opts.State().FrameHeight, 576);
}

TEST_F(OptionsTest, CodecNamesOfOlderLibrariesBecomeTodays) {
  EXPECT_EQ(CurrentCodecName("libfaac"), "aac");
  EXPECT_EQ(CurrentCodecName("libvo_aacenc"), "aac");
  EXPECT_EQ(CurrentCodecName("mpeg4"), "mpeg4");
  EXPECT_EQ(CurrentCodecName("nosuchcodec"), "nosuchcodec");
  const bool amr = lav::avcodec_find_encoder_by_name("libopencore_amrnb") != nullptr;
  // The result depends on which encoders the loaded libraries contain.
  EXPECT_EQ(CurrentCodecName("libamr_nb"), amr ? "libopencore_amrnb" : "aac");
  const bool xvid = lav::avcodec_find_encoder_by_name("libxvid") != nullptr;
  const TCodecName x = CurrentCodec("libxvid");
  EXPECT_EQ(x.Name, xvid ? "libxvid" : "mpeg4");
  // When libxvid is missing, mpeg4 is used with the codec tag 0x44495658, "XVID" packed
  // little-endian.
  EXPECT_EQ(x.Tag, xvid ? 0u : 0x44495658u);
  // A stand-in says so in the log; a plain rename does not.
  const bool fdk = lav::avcodec_find_encoder_by_name("libfdk_aac") != nullptr;
  // Substitute is set only when the named encoder is absent, not for a plain rename such as
  // libfaac to aac.
  EXPECT_EQ(CurrentCodec("libfdk_aac").Substitute, !fdk);
  EXPECT_FALSE(CurrentCodec("libfaac").Substitute);
  opts.SetOption("acodec", "libfaac");
  opts.SetOption("acodec", "libfdk_aac");
  EXPECT_FALSE(Logged("Encoder 'libfaac' is not available here; using 'aac' instead", llWarning));
  // Only a substitution logs the warning, and only when libfdk_aac is really missing.
  EXPECT_EQ(Logged("Encoder 'libfdk_aac' is not available here; using 'aac' instead", llWarning), !fdk);
  // Every replacement is an encoder the libraries have.
  for (const char* old : {"libfaac", "libamr_nb", "libamr_wb", "libxvid", "libmp3lame"})
    EXPECT_NE(lav::avcodec_find_encoder_by_name(CurrentCodecName(old).c_str()), nullptr) << old;
}

}  // namespace

namespace {

TEST_F(OptionsTest, EngineOptionsGoToTheHost) {
  struct Host : TOptionHost {
    std::vector<std::vector<std::string>> hooks;
    std::vector<AVMediaType> streams;
    std::int64_t total = 0;
    bool AddStreamToLastOutput(AVMediaType kind) override {
      streams.push_back(kind);
      return true;
    }
    // One word alone is reported as a failure (-2), which makes the option throw.
    int AddVideoHook(const std::vector<std::string>& words) override {
      hooks.push_back(words);
      return words.size() > 1 ? 0 : -2;
    }
    void SetTotalDuration(std::int64_t us) override { total = us; }
  } host;
  opts.SetHost(&host);
  // Whitespace-separated words are split on runs of spaces.
  opts.SetOption("vhook", "/lib/hook.so  -w 2");
  // With '|' separators, the words keep their inner spaces and a trailing empty word is dropped.
  opts.SetOption("vhook", "/my hooks/h.so|-x|");
  EXPECT_EQ(host.hooks[0], (std::vector<std::string>{"/lib/hook.so", "-w", "2"}));
  EXPECT_EQ(host.hooks[1], (std::vector<std::string>{"/my hooks/h.so", "-x"}));
  EXPECT_TRUE(opts.State().VideoHook);
  EXPECT_EQ(ErrorOf("vhook", "/lib/alone.so"), "Failed to add video hook function: /lib/alone.so");
  opts.SetOption("newaudio", "");
  opts.SetOption("newsubtitle", "");
  EXPECT_EQ(host.streams, (std::vector<AVMediaType>{AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE}));
  // The recording time reaches the host in microseconds: 90 s becomes 90000000.
  opts.SetOption("t", "90");
  EXPECT_EQ(host.total, 90000000);
}

TEST_F(OptionsTest, FormatListsAreLogged) {
  opts.SetOption("pix_fmt", "list");
  // The pixel format list logs a header line and then one line per format.
  ASSERT_GT(logs.size(), 67u);
  EXPECT_EQ(logs[0].text, "name nb_components nb_bits");
  logs.clear();
  opts.SetOption("sample_fmt", "list");
  // The sample format list logs a header plus one line per format, starting with u8.
  ASSERT_EQ(logs.size(), 1u + AV_SAMPLE_FMT_NB);
  EXPECT_EQ(logs[1].text.rfind("u8", 0), 0u) << logs[1].text;
}

}  // namespace
