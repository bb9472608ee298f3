#pragma once
// Checking a joined file with Debian's ffprobe/ffmpeg tools as an independent judge: its
// length, a clean decode, and where picture and sound change from one part to the next.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_paths.h"

namespace vmtest {

// The three parts the merge tests join: different sizes and frame rates, a solid colour
// each (red, green, blue) so the joins show in the picture; the first and last with a tone
// (different rates and channels), the middle one without sound.
struct TMergeSample {
  std::string Path;
  double Seconds;
};

inline std::vector<std::string> MediaLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> MediaFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

inline double MediaNumber(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  return end == text.c_str() ? -1 : v;
}

inline std::vector<TMergeSample> MergeSamples() {
  return {
      {Generate("merge-red.avi",
                "-f lavfi -i color=c=red:size=320x240:rate=25:duration=2 -f lavfi -i "
                "sine=frequency=440:sample_rate=44100:duration=2 -ac 2 -c:v mpeg4 -c:a mp2 -shortest"),
       2.0},
      {Generate("merge-green.mp4", "-f lavfi -i color=c=green:size=640x360:rate=30:duration=1.5 -c:v mpeg4"),
       1.5},
      {Generate("merge-blue-pcm.mkv",
                "-f lavfi -i color=c=blue:size=176x144:rate=24:duration=2 -f lavfi -i "
                "sine=frequency=1000:sample_rate=22050:duration=2 -c:v mpeg4 -c:a pcm_s16le -shortest"),
       2.0},
  };
}

// A tone with no picture, to join after a video file.
inline TMergeSample AudioOnlySample() {
  return {Generate("merge-tone.mp3",
                   "-f lavfi -i sine=frequency=660:sample_rate=44100:duration=1.5 -c:a libmp3lame"),
          1.5};
}

// "video,audio" when the file has both kinds of stream (in the order ffprobe lists them).
inline std::string StreamKinds(const std::string& file) {
  std::string out;
  if (Run("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + file + "'", &out) != 0)
    return "";
  std::string kinds;
  for (const std::string& line : MediaLines(out)) kinds += (kinds.empty() ? "" : ",") + line;
  return kinds;
}

inline double FormatDuration(const std::string& file) {
  std::string out;
  if (Run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'", &out) != 0) return -1;
  return MediaNumber(out);
}

inline double StreamDuration(const std::string& file, const char* selector) {
  std::string out;
  if (Run(std::string("ffprobe -v error -select_streams ") + selector +
              " -show_entries stream=duration -of csv=p=0 '" + file + "'",
          &out) != 0)
    return -1;
  return MediaNumber(out);
}

inline std::string DecodeErrors(const std::string& file) {
  std::string out;
  const int rc = Run("ffmpeg -nostdin -v error -i '" + file + "' -f null - 2>&1", &out);
  return rc == 0 ? out : "exit status " + std::to_string(rc) + ": " + out;
}

// Frames per second of the video: the usual distance of its pictures (a picture held at a
// join does not count).
inline double FrameRate(const std::string& file) {
  std::string out;
  Run("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" + file + "'", &out);
  std::vector<double> times;
  for (const std::string& line : MediaLines(out)) times.push_back(MediaNumber(line));
  std::sort(times.begin(), times.end());
  std::vector<double> steps;
  for (std::size_t i = 1; i < times.size(); ++i) steps.push_back(times[i] - times[i - 1]);
  if (steps.empty()) return -1;
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
  const double step = steps[steps.size() / 2];
  return step > 0 ? 1 / step : -1;
}

inline std::vector<double> PictureJoins(const std::string& file) {
  std::string out;
  Run("ffprobe -v error -f lavfi -i 'movie=" + file +
          ",signalstats' -show_entries "
          "frame=pts_time:frame_tags=lavfi.signalstats.UAVG,lavfi.signalstats.VAVG "
          "-of csv=p=0",
      &out);
  // Red: V high; green: U and V low; blue: U high.
  auto colour = [](double u, double v) { return v > 180 ? 'r' : u > 180 ? 'b' : 'g'; };
  std::vector<double> joins;
  char last = 0;
  for (const std::string& line : MediaLines(out)) {
    const std::vector<std::string> f = MediaFields(line);
    if (f.size() < 3) continue;
    const char c = colour(MediaNumber(f[1]), MediaNumber(f[2]));
    if (last && c != last) joins.push_back(MediaNumber(f[0]));
    last = c;
  }
  return joins;
}

inline std::vector<double> SoundJoins(const std::string& file) {
  std::string out;
  Run("ffprobe -v error -f lavfi -i 'amovie=" + file +
          ",astats=metadata=1:reset=1' -show_entries frame=pts_time,pkt_duration_time:frame_tags="
          "lavfi.astats.Overall.RMS_level -of csv=p=0",
      &out);
  struct Frame {
    double start, length;
    bool loud;
  };
  std::vector<Frame> frames;
  for (const std::string& line : MediaLines(out)) {
    const std::vector<std::string> f = MediaFields(line);
    if (f.size() < 3) continue;
    const double rms = f[2] == "-inf" ? -1000 : MediaNumber(f[2]);
    frames.push_back({MediaNumber(f[0]), MediaNumber(f[1]), rms > -40});
  }
  // An edge counts when both states hold for a while: the encoder's fade at the very end
  // and its quiet priming frame at the start (kept where the container has no edit list)
  // are no joins.
  constexpr std::size_t kHold = 4;
  std::vector<double> joins;
  for (std::size_t i = kHold; i + kHold <= frames.size(); ++i) {
    if (frames[i].loud == frames[i - 1].loud) continue;
    bool holds = true;
    for (std::size_t k = i - kHold; k < i + kHold; ++k)
      holds = holds && frames[k].loud == (k < i ? frames[i - 1].loud : frames[i].loud);
    if (!holds) continue;
    // A frame that holds the edge counts as its side; the edge lies within it.
    joins.push_back(frames[i].loud ? frames[i].start + frames[i].length / 2
                                   : frames[i].start - frames[i - 1].length / 2);
  }
  return joins;
}

// The three merge samples joined in order: the picture changes where the parts meet, and
// the sound changes with it, within one frame.
inline void ExpectJoinsInStep(const std::string& joined, const std::vector<TMergeSample>& samples,
                              double frame) {
  const std::vector<double> picture = PictureJoins(joined);
  const std::vector<double> sound = SoundJoins(joined);
  ASSERT_EQ(picture.size(), 2u);
  ASSERT_EQ(sound.size(), 2u);
  EXPECT_NEAR(picture[0], samples[0].Seconds, 0.1);
  EXPECT_NEAR(picture[1], samples[0].Seconds + samples[1].Seconds, 0.2);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(sound[i], picture[i], frame) << "join " << i + 1;
}

}  // namespace vmtest
