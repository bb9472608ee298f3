// Timing of converted files: the source frame rate is kept, variable-rate sources keep their
// timing, and a clip cut at a key frame before its start still starts audio and video together.
// Sources are black and silent until a moment when the picture turns white and a tone starts;
// the outputs are read back with ffmpeg's black and silence detectors.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <sstream>
#include <vector>

#include "support/test_paths.h"
#include "transcode_fixture.h"

using namespace vm;
using namespace vmtest;

namespace {

// First and end presentation time of one kind of stream, from its packets.
struct TSpan {
  double start = std::numeric_limits<double>::max();
  double end = -1;
  double last = -1;  // the latest start
  double Length() const { return end - start; }
};

TSpan StreamSpan(const std::string& file, const char* kind) {
  std::string out;
  Run(std::string("ffprobe -v error -select_streams ") + kind +
          ":0 -show_entries packet=pts_time,duration_time -of csv=p=0 '" + file + "'",
      &out);
  TSpan span;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto comma = line.find(',');
    if (comma == std::string::npos || line.compare(0, 3, "N/A") == 0) continue;
    const double pts = std::atof(line.c_str());
    const double duration = std::atof(line.c_str() + comma + 1);
    span.start = std::min(span.start, pts);
    span.end = std::max(span.end, pts + duration);
    span.last = std::max(span.last, pts);
  }
  return span;
}

// The time a detector's "<key>" line names first (picture turning white, tone starting), or -1.
double DetectedTime(const std::string& file, const std::string& filter, const std::string& key) {
  std::string out;
  Run("ffmpeg -nostdin -v info -i '" + file + "' " + filter + " -f null - 2>&1", &out);
  const auto at = out.find(key);
  return at == std::string::npos ? -1 : std::atof(out.c_str() + at + key.size());
}
double PictureTurnsWhite(const std::string& file) {
  return DetectedTime(file, "-an -vf blackdetect=d=0.01:pix_th=0.2", "black_end:");
}
double ToneStarts(const std::string& file) {
  return DetectedTime(file, "-vn -af silencedetect=n=-40dB:d=0.05", "silence_end: ");
}

// Black and silent until `turn` seconds, then white with a tone. Args go before the output.
std::string Flash(const std::string& name, int seconds, int turn, const std::string& video,
                  const std::string& codecs) {
  const std::string t = std::to_string(turn);
  return Generate(
      name, "-f lavfi -i color=c=black:size=160x120:rate=30:duration=" + std::to_string(seconds) +
                " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds) +
                " -vf \"" + video + "drawbox=c=white:t=fill:enable='gte(t\\," + t +
                ")'\" -af \"volume=enable='lt(t\\," + t + ")':volume=0\" -ac 2 " + codecs);
}

struct TTarget {
  const char* name;
  const char* extension;
  const char* videoCodec;
  const char* audioCodec;
  const char* frameRate;  // "" keeps the source's
  bool keepsTimes;        // every picture of a variable-rate source is kept at its time
};

const TTarget kTargets[] = {
    {"mp4_h264_30fps", "mp4", "libx264", "aac", "30", false},
    {"mkv_h264", "mkv", "libx264", "libmp3lame", "", true},
    {"avi_mpeg4", "avi", "mpeg4", "libmp3lame", "", false},  // AVI has a constant rate
};

void PrintTo(const TTarget& t, std::ostream* os) {
  *os << t.name;
}

TOutputOptions OutputFor(const TTarget& t, const std::string& file) {
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = file;
  o.VideoCodec = t.videoCodec;
  o.AudioCodec = t.audioCodec;
  o.FrameRate = t.frameRate;
  return o;
}

class Timing : public TranscodeTest, public ::testing::WithParamInterface<TTarget> {};

}  // namespace

// Key frames only at 0 s and 5 s: the clip from 3 s decodes from 0 s, and what lies before
// 3 s must leave both streams alike.
TEST_P(Timing, KeyFrameClipStartsAudioAndVideoTogether) {
  const std::string source = Flash("timing-sparse-keys.mp4", 7, 4, "fps=25,",
                                   "-c:v libx264 -x264-params keyint=125:min-keyint=125:scenecut=0 -c:a aac");
  TTranscoder t;
  TInputOptions in;
  InitInputOptions(in);
  in.StartTime = 3000000;
  const int task = t.AddTask(source, &in);
  ASSERT_GE(task, 0) << t.LastError();
  TOutputOptions o = OutputFor(GetParam(), Out(std::string("clip.") + GetParam().extension));
  o.Duration = 3000000;
  ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o)) << t.LastError();
  const TRunResult r = Run(t);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;

  const TSpan video = StreamSpan(o.FileName, "v"), audio = StreamSpan(o.FileName, "a");
  EXPECT_NEAR(video.start, 0.0, 0.05);
  EXPECT_NEAR(audio.start, 0.0, 0.05);
  EXPECT_NEAR(video.Length(), 3.0, 0.1);
  EXPECT_NEAR(audio.Length(), video.Length(), 0.05);
  // Source second 4 is second 1 of the clip, in picture and sound.
  EXPECT_NEAR(PictureTurnsWhite(o.FileName), 1.0, 0.05);
  EXPECT_NEAR(ToneStarts(o.FileName), 1.0, 0.05);
}

// 30 frames/s with uneven frame times for 3 s, then 15 frames/s, on a 1/90000 clock as
// phones record; sound and picture change together at 6 s.
TEST_P(Timing, VariableFrameRateKeepsItsTiming) {
  const std::string source =
      Flash("timing-vfr.mp4", 8, 6, "setpts='(N+0.3*mod(N\\,3))/30/TB',select='lt(t\\,3)+not(mod(n\\,2))',",
            "-fps_mode vfr -video_track_timescale 90000 -c:v libx264 -c:a aac");
  TOutputOptions o = OutputFor(GetParam(), Out(std::string("vfr.") + GetParam().extension));
  const TRunResult r = Convert(source, o);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;

  const TSpan video = StreamSpan(o.FileName, "v"), audio = StreamSpan(o.FileName, "a");
  EXPECT_NEAR(video.start, 0.0, 0.05);
  EXPECT_NEAR(audio.start, 0.0, 0.05);
  EXPECT_NEAR(video.end, 8.0, 0.1);
  EXPECT_NEAR(audio.end, video.end, 0.1);
  const double white = PictureTurnsWhite(o.FileName), tone = ToneStarts(o.FileName);
  EXPECT_NEAR(white, 6.0, 0.035);
  EXPECT_NEAR(tone, 6.0, 0.05);
  // In step within half a frame, wherever the output's frames fall.
  EXPECT_NEAR(white, tone, 1.0 / 60);
  if (GetParam().keepsTimes) {
    EXPECT_EQ(ProbeFile(o.FileName).videoFrames, ProbeFile(source).videoFrames);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Timing, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a frame rate of its own, the output keeps the source's, whatever clock its
// container counts in.
TEST_F(TranscodeTest, OutputKeepsTheSourceFrameRate) {
  struct Case {
    const char* source;
    const char* args;
    const char* rate;
    int frames;
  };
  const Case cases[] = {
      {"timing-25.mkv", "-f lavfi -i testsrc=duration=2:size=160x120:rate=25 -c:v mpeg4", "25/1", 50},
      {"timing-25.mp4", "-f lavfi -i testsrc=duration=2:size=160x120:rate=25 -c:v libx264", "25/1", 50},
      {"timing-23.976.mp4", "-f lavfi -i testsrc=duration=2:size=160x120:rate=24000/1001 -c:v libx264",
       "24000/1001", 48},
      {"timing-50.mkv", "-f lavfi -i testsrc=duration=2:size=160x120:rate=50 -c:v libx264", "50/1", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TOutputOptions o;
    InitOutputOptions(o);
    o.FileName = Out(std::string(c.source) + ".mp4");
    o.VideoCodec = "libx264";
    const TRunResult r = Convert(Generate(c.source, c.args), o);
    ASSERT_NE(r.Task(0), nullptr);
    EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
    std::string rate;
    vmtest::Run("ffprobe -v error -select_streams v:0 -show_entries stream=avg_frame_rate -of csv=p=0 '" +
                    o.FileName + "'",
                &rate);
    EXPECT_EQ(rate.substr(0, rate.find_last_not_of("\r\n") + 1), c.rate);
    EXPECT_EQ(ProbeFile(o.FileName).videoFrames, c.frames);
  }
}

// Frame gaps from 22 ms to 1.3 s: every picture stays, at its time, in each container that
// stores picture times. (How long the last one lasts is the pacer's test: MP4 with B-frames
// reads back without picture durations.)
TEST_F(TranscodeTest, UnevenFramesAreAllKeptAtTheirTimes) {
  const std::string source =
      Generate("timing-uneven-1ms.mp4",
               "-f lavfi -i testsrc=size=160x120:rate=10:duration=1.6 -f lavfi -i "
               "sine=frequency=440:sample_rate=44100:duration=7.5 "
               "-vf \"settb=1/1000,setpts='(0.02*N+0.002*N*N*N)/TB'\" -fps_mode vfr -enc_time_base 1/1000 "
               "-video_track_timescale 90000 -c:v libx264 -c:a aac");
  const TSpan from = StreamSpan(source, "v");
  const int frames = ProbeFile(source).videoFrames;
  ASSERT_EQ(frames, 16);
  for (const char* extension : {"mp4", "mkv"}) {
    SCOPED_TRACE(extension);
    TOutputOptions o;
    InitOutputOptions(o);
    o.FileName = Out(std::string("uneven.") + extension);
    o.VideoCodec = "libx264";
    o.AudioCodec = "aac";
    const TRunResult r = Convert(source, o);
    ASSERT_NE(r.Task(0), nullptr);
    EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
    EXPECT_EQ(ProbeFile(o.FileName).videoFrames, frames);
    const TSpan video = StreamSpan(o.FileName, "v");
    EXPECT_NEAR(video.last - video.start, from.last - from.start, 0.002);
  }
}

// The clip's end cuts at its time whatever the packets carry: decoding times only (MPEG-2
// with B-frames in ASF), or sound whose decoder gives it a packet late and without times
// (WMA Lossless, from the shared media when they are there).
TEST_F(TranscodeTest, ClipEndCutsAtItsTime) {
  struct Case {
    std::string source;
    const char* output;
    bool video;
  };
  std::vector<Case> cases = {
      {Generate("timing-dts-only.asf",
                "-f lavfi -i testsrc=duration=6:size=160x120:rate=25 -f lavfi -i "
                "sine=duration=6:sample_rate=22050 -c:v mpeg2video -bf 2 -c:a wmav2"),
       "dts-only.mp4", true},
      {Generate("timing-tone.wma", "-f lavfi -i sine=duration=6:sample_rate=22050 -c:a wmav2"), "tone.m4a",
       false},
  };
  const std::string media = SharedMediaDir();
  if (!media.empty()) cases.push_back({media + "audio/silence-3.wma", "lossless.m4a", false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TOutputOptions o;
    InitOutputOptions(o);
    o.FileName = Out(c.output);
    o.VideoCodec = "libx264";
    o.AudioCodec = "aac";
    o.Duration = 3000000;
    const TRunResult r = Convert(c.source, o);
    ASSERT_NE(r.Task(0), nullptr);
    EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
    if (c.video) {
      EXPECT_NEAR(StreamSpan(o.FileName, "v").Length(), 3.0, 0.05);
    }
    EXPECT_NEAR(StreamSpan(o.FileName, "a").Length(), 3.0, 0.05);
    EXPECT_NEAR(static_cast<double>(r.Task(0)->ReadEnd) / 1e6, 3.0, 0.001);
  }
}
