// Real conversions of short generated clips, read back with ffprobe.
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "support/test_paths.h"
#include "transcode_fixture.h"

using namespace vm;
using namespace vmtest;
namespace fs = std::filesystem;

namespace {

// One row of the codec table: the options handed to the converter, followed by what ffprobe should
// report for the output file.
struct CodecCase {
  const char* name;
  const char* videoCodec;  // "" = none asked
  const char* audioCodec;
  const char* extension;
  // Empty in every row but h263_aac_3gp; that row asks for 176x144 and then expects 176 and 144
  // back as width and height.
  const char* frameSize;
  const char* preset;
  // Checked against ffprobe's video tag only when non-empty (see the test body), so only the DIVX
  // row tests a tag.
  const char* tag;
  const char* wantVideo;  // ffprobe's name; "" = no video expected
  const char* wantAudio;
  // Expected size of the output picture; the two audio-only rows expect 0 and 0.
  int width, height;
};

// copy_copy expects mpeg4 and mp3 because copied streams keep their codec, so those must be the
// codecs of Clip2s(). libxvid output is expected to probe as "mpeg4", since that is the name
// ffprobe gives it.
const CodecCase kCodecCases[] = {
    {"mpeg4_divx_mp3", "mpeg4", "libmp3lame", "avi", "", "", "DIVX", "mpeg4", "mp3", 320, 240},
    {"xvid_mp2", "libxvid", "mp2", "avi", "", "", "", "mpeg4", "mp2", 320, 240},
    {"wmv2_wmav2", "wmv2", "wmav2", "wmv", "", "", "", "wmv2", "wmav2", 320, 240},
    {"x264_aac", "libx264", "aac", "mp4", "", "libx264-default", "", "h264", "aac", 320, 240},
    {"rv10_ac3", "rv10", "ac3", "rm", "", "", "", "rv10", "ac3", 320, 240},
    {"rv20_ac3", "rv20", "ac3", "rm", "", "", "", "rv20", "ac3", 320, 240},
    {"mpeg1_mp2", "mpeg1video", "mp2", "mpg", "", "", "", "mpeg1video", "mp2", 320, 240},
    {"mpeg2_ac3", "mpeg2video", "ac3", "mpg", "", "", "", "mpeg2video", "ac3", 320, 240},
    {"flv_mp3", "flv", "libmp3lame", "flv", "", "", "", "flv1", "mp3", 320, 240},
    {"h263_aac_3gp", "h263", "aac", "3gp", "176x144", "", "", "h263", "aac", 176, 144},
    {"copy_copy", "copy", "copy", "avi", "", "", "", "mpeg4", "mp3", 320, 240},
    {"flac_only", "", "flac", "flac", "", "", "", "", "flac", 0, 0},
    {"mp3_only", "", "libmp3lame", "mp3", "", "", "", "", "mp3", 0, 0},
};

// Lets gtest print a row by its name rather than as raw struct bytes.
void PrintTo(const CodecCase& c, std::ostream* os) {
  *os << c.name;
}

class CodecTable : public TranscodeTest, public ::testing::WithParamInterface<CodecCase> {};

}  // namespace

// Converts the two-second clip once per row, then checks the task's result and the probed file
// against that row.
TEST_P(CodecTable, GivesThatCodecSizeAndDuration) {
  const CodecCase& c = GetParam();
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = Out(std::string("out.") + c.extension);
  o.VideoCodec = c.videoCodec;
  o.AudioCodec = c.audioCodec;
  o.FrameSize = c.frameSize;
  o.VideoPreset = c.preset;
  o.VideoTag = c.tag;
  // An empty wantVideo also switches video off, because an audio-only container such as flac or
  // mp3 should end up with no video stream at all.
  if (!*c.wantVideo) o.DisableVideo = true;
  const TRunResult r = Convert(Clip2s(), o);
  // Besides the result for task 0, a result must also exist under index -1.
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  EXPECT_TRUE(r.Task(0)->Finished);
  ASSERT_NE(r.Task(-1), nullptr);
  const TProbe p = ProbeFile(o.FileName);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.videoCodec, c.wantVideo);
  EXPECT_EQ(p.audioCodec, c.wantAudio);
  if (*c.tag) {
    EXPECT_EQ(p.videoTag, c.tag);
  }
  EXPECT_EQ(p.width, c.width);
  EXPECT_EQ(p.height, c.height);
  // The output should last as long as the two-second source, give or take a quarter second.
  EXPECT_NEAR(p.duration, 2.0, 0.25);
  if (*c.wantVideo) {
    // 50 frames are two seconds at 25 frames a second; rows without video skip this check.
    EXPECT_NEAR(p.videoFrames, 50, 3);
  }
}

// The lambda names each instance after its row, e.g.
// Codecs/CodecTable.GivesThatCodecSizeAndDuration/x264_aac.
INSTANTIATE_TEST_SUITE_P(Codecs, CodecTable, ::testing::ValuesIn(kCodecCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranscodeTest, PspFormatCropVnClipTimesAndPadding) {
  struct Case {
    const char* name;
    // Captureless lambdas in the table convert to this plain function pointer, and each one sets
    // only the options its case needs.
    void (*fill)(TOutputOptions&);
    const char* ext;
    const char* wantVideo;
    int width, height;
    double duration;
  };
  const Case cases[] = {
      {"psp",
       [](TOutputOptions& o) {
         o.FileFormat = "psp";
         o.VideoCodec = "mpeg4";
         o.AudioCodec = "aac";
       },
       "mp4", "mpeg4", 320, 240, 2.0},
      {"vn",
       [](TOutputOptions& o) {
         // Dropping video through the extra options, not DisableVideo, is expected to give no
         // video codec and a 0x0 size.
         o.ExtOptions = "vn=1";
         o.AudioCodec = "libmp3lame";
       },
       "avi", "", 0, 0, 2.0},
      {"crop",
       [](TOutputOptions& o) {
         o.VideoCodec = "mpeg4";
         // The <CRLF> marker splits this into two options; removing 20 rows from the top and 20
         // from the bottom turns 240 into 200.
         o.ExtOptions = "croptop=20<CRLF>cropbottom=20";
       },
       "avi", "mpeg4", 320, 200, 2.0},
      {"clip",
       [](TOutputOptions& o) {
         o.VideoCodec = "mpeg4";
         // Times are in microseconds: the clip starts at 0.5 s and lasts 1 s, hence the expected
         // 1.0 s.
         o.StartTime = 500000;
         o.Duration = 1000000;
       },
       "avi", "mpeg4", 320, 240, 1.0},
      {"pad",
       [](TOutputOptions& o) {
         o.VideoCodec = "mpeg4";
         // A 320x180 picture with 30 rows added above and 30 below gives 180 + 60 = 240 rows.
         o.FrameSize = "320x180";
         o.PadTop = 30;
         o.PadBottom = 30;
       },
       "avi", "mpeg4", 320, 240, 2.0},
  };
  for (const Case& c : cases) {
    // Tags every failure with the case name; an ASSERT failing inside the loop still ends the
    // whole test.
    SCOPED_TRACE(c.name);
    TOutputOptions o;
    InitOutputOptions(o);
    o.FileName = Out(std::string(c.name) + "." + c.ext);
    c.fill(o);
    const TRunResult r = Convert(Clip2s(), o);
    ASSERT_NE(r.Task(0), nullptr);
    EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
    const TProbe p = ProbeFile(o.FileName);
    EXPECT_EQ(p.videoCodec, c.wantVideo);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_NEAR(p.duration, c.duration, 0.25);
  }
  // The padded rows are black while the test picture's top rows are coloured.
  std::string luma;
  // Decodes the first picture of pad.avi as 8-bit grey and keeps the first 3200 bytes, which are
  // 10 rows of 320 pixels and lie inside the 30-row top pad. od then prints them as unsigned
  // decimals.
  vmtest::Run("ffmpeg -v error -i '" + Out("pad.avi") +
                  "' -frames:v 1 -f rawvideo -pix_fmt gray - | head -c 3200 | od -An -tu1 -v",
              &luma);
  int sum = 0, count = 0;
  // strtol skips the whitespace between od's numbers; the loop stops at the first position where
  // no digits are read, which is the end of the output.
  for (std::size_t at = 0; at < luma.size();) {
    char* end = nullptr;
    const long v = std::strtol(luma.c_str() + at, &end, 10);
    if (end == luma.c_str() + at) break;
    sum += static_cast<int>(v);
    ++count;
    at = end - luma.c_str();
  }
  // Exactly 3200 values shows the pipe delivered all 10 rows before their mean is judged.
  ASSERT_EQ(count, 3200);
  // A mean brightness below 24 on the 0–255 scale fits black rows, not the coloured top of the
  // test picture.
  EXPECT_LT(sum / count, 24);
}

// Joined parts, encoded or copied as the merge's joining pass does; progress covers them all.
TEST_F(TranscodeTest, JoinedInputsFollowEachOther) {
  struct Case {
    const char* name;
    std::string first, second;
    const char *videoCodec, *audioCodec, *extension;
    int frames, framesOff;  // frames expected, give or take
  };
  // A second two-second, 25 fps clip, so joining it after Clip2s() should give about 4 s and 100
  // frames.
  const std::string clipB =
      Generate("transcode-clip-2s-b.avi",
               "-f lavfi -i testsrc2=duration=2:size=320x240:rate=25 -f lavfi -i "
               "sine=frequency=880:duration=2:sample_rate=44100 -ac 2 -c:v mpeg4 -q:v 4 "
               "-c:a libmp3lame");
  // H.264 with B-frames, as the MP4 profiles make the parts: each part's first decode
  // times lie before its first picture, and AAC's first packet before its first sound.
  auto h264 = [](const char* name, const char* source, bool sound) {
    // Each call builds a two-second 320x240 H.264 clip with up to 2 B-frames and a picture group
    // of 12. When sound is asked, it adds an AAC sine; otherwise it writes no audio.
    return Generate(name, std::string("-f lavfi -i ") + source + "=duration=2:size=320x240:rate=25 " +
                              (sound ? "-f lavfi -i sine=duration=2:sample_rate=44100 -c:a aac " : "-an ") +
                              "-pix_fmt yuv420p -c:v libx264 -bf 2 -g 12");
  };
  // Only the re-encoded join is allowed 4 frames either way; copied parts must give exactly 100
  // frames.
  const Case cases[] = {
      {"encoded", Clip2s(), clipB, "mpeg4", "libmp3lame", "avi", 100, 4},
      {"copied", Clip2s(), clipB, "copy", "copy", "avi", 100, 0},
      {"copied_b_frames", h264("transcode-bf2-a.mp4", "testsrc", false),
       h264("transcode-bf2-b.mp4", "testsrc2", false), "copy", "", "mp4", 100, 0},
      {"copied_b_frames_aac", h264("transcode-bfa-a.mp4", "testsrc", true),
       h264("transcode-bfa-b.mp4", "testsrc2", true), "copy", "copy", "mp4", 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTranscoder t;
    // A negative index means the task was refused, and LastError() then holds the reason.
    const int task = t.AddTask(c.first);
    ASSERT_GE(task, 0) << t.LastError();
    ASSERT_TRUE(t.AddInputFile(task, c.second)) << t.LastError();
    TOutputOptions o;
    InitOutputOptions(o);
    o.FileName = Out(std::string("joined-") + c.name + "." + c.extension);
    o.VideoCodec = c.videoCodec;
    o.AudioCodec = c.audioCodec;
    if (!*c.audioCodec) o.DisableAudio = true;
    // Join makes the inputs of the one task follow each other in a single output file.
    o.Join = true;
    ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o)) << t.LastError();
    EXPECT_EQ(t.Task(task)->OutputCount(), 2);  // listed once per input
    // In microseconds: two 2 s inputs make 4000000, within 0.2 s.
    EXPECT_NEAR(t.Task(task)->TotalDuration(), 4000000, 200000);
    TProgressInfo last;
    // Only the latest progress report is kept, so the checks below look at the state at the end of
    // the run.
    t.OnProgress = [&](TFFBaseComponent*, TProgressInfo* info) { last = *info; };
    const TRunResult r = Run(t);
    ASSERT_NE(r.Task(0), nullptr);
    EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
    const TProbe p = ProbeFile(o.FileName);
    ASSERT_TRUE(p.ok);
    EXPECT_NEAR(p.duration, 4.0, 0.3);
    EXPECT_NEAR(p.videoFrames, c.frames, c.framesOff);
    // FileIndex -1 marks progress over the joined whole rather than over one input.
    EXPECT_EQ(last.FileIndex, -1);
    ASSERT_GT(last.TotalDuration, 0);
    // The last report should put the run at 100 % of the total duration, within 3 points.
    EXPECT_NEAR(last.CurrentDuration * 100.0 / last.TotalDuration, 100.0, 3.0);
    EXPECT_NEAR(last.FrameNumber, c.frames, c.framesOff);
  }
}

TEST_F(TranscodeTest, OutputSizeLimitEndsTheConversion) {
  // A 10-second video-only source, long enough that the size cap has to cut it short.
  const std::string big = Generate(
      "transcode-clip-10s.avi", "-f lavfi -i testsrc=duration=10:size=320x240:rate=25 -c:v mpeg4 -q:v 2 -an");
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = Out("limited.avi");
  o.VideoCodec = "mpeg4";
  o.VideoBitrate = 2000000;
  // Caps the output at 100000 bytes. At the 2000000 bit/s asked, that is about 0.4 s of video, so
  // a duration under 5 s shows the run stopped early.
  o.ExtOptions = "fs=100000";
  const TRunResult r = Convert(big, o);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  const auto size = fs::file_size(o.FileName);
  EXPECT_GE(size, 100000u);
  // The file may pass the cap a little before the run stops, so it is only checked to stay under
  // 160000 bytes.
  EXPECT_LT(size, 160000u);
  EXPECT_LT(ProbeFile(o.FileName).duration, 5.0);
}

// A small output stays in the write buffer until the trailer: when the disk refuses it there
// (here the process's file-size limit, as a full disk would), the task has failed.
TEST_F(TranscodeTest, AWriteRefusedAtTheTrailerFailsTheTask) {
  const std::string clip = Clip2s();
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = Out("refused.3gp");
  o.VideoCodec = "mpeg4";
  o.FrameSize = "176x144";
  o.DisableAudio = true;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, a write past the file-size limit fails with EFBIG instead of killing the
  // test process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // A soft limit of 2000 bytes, far below the size this output needs.
  small.rlim_cur = 2000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const TRunResult r = Convert(clip, o);
  // The limit and the handler are put back before any ASSERT can return, so later tests never run
  // under the small limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_TRUE(r.Task(0)->Exception);
  EXPECT_FALSE(r.Task(0)->Finished);
}

TEST_F(TranscodeTest, ConstantFrameRateDuplicatesAcrossAJump) {
  TTranscoder t;
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = Out("dup.avi");
  o.VideoCodec = "mpeg4";
  // VideoSync 1 with a rate of 25 sets a constant output clock: a gap in the source's times is
  // filled by repeating the picture before it, and each repeat is counted in DupFrames().
  o.VideoSync = 1;
  o.FrameRate = "25";
  const TRunResult r = Convert(JumpClip(), o, &t);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  // The picture before the jump fills the three periods it stays on screen.
  EXPECT_EQ(t.Task(0)->DupFrames(), 3);
  EXPECT_EQ(t.Task(0)->DropFrames(), 0);
  // The file holds 28 pictures, the 3 repeats included.
  EXPECT_EQ(ProbeFile(o.FileName).videoFrames, 28);
}

TEST_F(TranscodeTest, NonAsciiFileNamesReachTheFileSystem) {
  // Accented letters, an en dash, spaces and a CJK character test that names pass through as UTF-8
  // on both input and output.
  const std::string in = Out("clïp – ü.avi");
  fs::copy_file(Clip2s(), in);
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = Out("öut 名.mp4");
  o.VideoCodec = "mpeg4";
  o.AudioCodec = "aac";
  const TRunResult r = Convert(in, o);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  // u8path reads the name as UTF-8, so the check looks for the file under the very bytes that were
  // asked for.
  EXPECT_TRUE(fs::exists(fs::u8path(o.FileName)));
  EXPECT_EQ(ProbeFile(o.FileName).videoCodec, "mpeg4");
}
