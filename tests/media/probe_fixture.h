#pragma once
// Shared set-up of the probe tests: libraries loaded once, generated sample files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ffmpeg_loader.h"
#include "support/test_paths.h"

namespace probetest {

class ProbeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
};

// Two seconds of 160x120 picture at 25 frame/s and a 44.1 kHz tone, titled, English audio.
inline std::string VideoAudioClip() {
  return vmtest::Generate("probe-va.mp4",
                          "-f lavfi -i testsrc=duration=2:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=2:sample_rate=44100 -c:v mpeg4 -g 25 -c:a aac "
                          "-metadata title=Probe_Clip -metadata:s:a:0 language=eng -shortest");
}

inline std::string AudioOnlyClip() {
  return vmtest::Generate("probe-tone.wav",
                          "-f lavfi -i sine=frequency=440:duration=1:sample_rate=8000 -c:a pcm_s16le");
}

inline std::string VideoOnlyClip() {
  return vmtest::Generate(
      "probe-video.mkv",
      "-f lavfi -i testsrc=duration=1:size=96x64:rate=10 -c:v mpeg4 -metadata:s:v:0 language=fre");
}

// A raw picture stream: its container knows no duration.
inline std::string RawVideoStream() {
  return vmtest::Generate("probe-raw.m4v",
                          "-f lavfi -i testsrc=duration=1:size=64x48:rate=10 -c:v mpeg4 -f m4v");
}

// Ten seconds, one key frame a second, each picture's number readable from its time.
inline std::string TenSecondClip() {
  return vmtest::Generate("probe-10s.mp4",
                          "-f lavfi -i testsrc=duration=10:size=160x120:rate=25 -c:v mpeg4 -g 25 -bf 2");
}

// Splits the information text into its lines (each ends with CR LF).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start != text.size()) lines.push_back(text.substr(start) + "<no CR LF>");
  return lines;
}

}  // namespace probetest
