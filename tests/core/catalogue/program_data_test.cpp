// The media the build makes for the program folder: the old-film overlay and the chime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/test_paths.h"

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProgramData, OldFilmOverlayIsAFewSecondsOfMostlyWhiteVideo) {
  const std::string path = vmtest::ProgramDir() + "data/oldfilm.dat";
  std::string probe;
  // With -count_frames, ffprobe decodes the first video stream to count its frames, and nw=1
  // prints bare key=value lines.
  ASSERT_EQ(vmtest::Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                        "stream=codec_type,nb_read_frames,r_frame_rate -of default=nw=1 '" +
                            path + "'",
                        &probe),
            0);
  EXPECT_NE(probe.find("codec_type=video"), std::string::npos) << probe;
  const std::size_t at = probe.find("nb_read_frames=");
  ASSERT_NE(at, std::string::npos) << probe;
  // 15 is the length of "nb_read_frames=", so stoi reads the number that follows it.
  const int frames = std::stoi(probe.substr(at + 15));
  EXPECT_NE(probe.find("r_frame_rate=15/1"), std::string::npos) << probe;
  // At 15 frames a second, 30 to 150 frames is 2 to 10 seconds.
  EXPECT_GE(frames, 2 * 15);
  EXPECT_LE(frames, 10 * 15);

  // Luma of the frames, decoded by the independent tool: bright on average, with dark marks,
  // and not the same from frame to frame.
  std::string gray;
  // Decodes four frames as 8-bit grey, one byte a pixel, so the output splits into four equal
  // frames.
  ASSERT_EQ(vmtest::Run("ffmpeg -v error -i '" + path + "' -frames:v 4 -f rawvideo -pix_fmt gray -", &gray),
            0);
  const std::size_t frameSize = gray.size() / 4;
  ASSERT_GT(frameSize, 0u);
  std::uint64_t sum = 0;
  std::size_t dark = 0;
  for (const char c : gray) {
    const auto v = static_cast<unsigned char>(c);
    sum += v;
    dark += v < 150;
  }
  // The average level must exceed 215 of 255, with some pixels below 150 but fewer than one in
  // fifty.
  EXPECT_GT(sum / gray.size(), 215u);
  EXPECT_GT(dark, 0u);
  EXPECT_LT(dark, gray.size() / 50);
  // The first two frames must differ.
  EXPECT_NE(gray.substr(0, frameSize), gray.substr(frameSize, frameSize));
}

TEST(ProgramData, CompletionSoundIsAShortPcmWave) {
  const std::string path = vmtest::ProgramDir() + "Complete.wav";
  const std::string wav = ReadAll(path);
  // A canonical WAV header is 44 bytes long, and the sample data is read after it.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  std::string probe;
  ASSERT_EQ(vmtest::Run("ffprobe -v error -show_entries stream=codec_name,sample_rate,duration "
                        "-of default=nw=1 '" +
                            path + "'",
                        &probe),
            0);
  EXPECT_NE(probe.find("codec_name=pcm_s16le"), std::string::npos) << probe;
  const std::size_t at = probe.find("duration=");
  ASSERT_NE(at, std::string::npos) << probe;
  // 9 is the length of "duration=".
  const double seconds = std::stod(probe.substr(at + 9));
  EXPECT_GT(seconds, 0.3);
  EXPECT_LT(seconds, 3.0);
  // Audible, and ending in silence rather than a click.
  int peak = 0;
  // Samples are read as little-endian signed 16-bit values from byte 44 onward.
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
    const auto s = static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) |
                                             static_cast<unsigned char>(wav[i + 1]) << 8);
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  // The peak must exceed 10000 of 32767, and the last sample must be zero.
  EXPECT_GT(peak, 10000);
  EXPECT_EQ(wav.substr(wav.size() - 2), std::string(2, '\0'));
}

}  // namespace
