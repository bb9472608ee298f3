/*
 * Tests SDL-based sound on the dummy audio driver. A missing file, a file that is not a wave, or
 * an empty name each fail without leaving the audio device open. A generated wave plays without
 * blocking and can be replaced by a second play, and Stop closes the device. Starting playback
 * leaves the default SIGTERM and SIGINT handlers as they were.
 */
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "support/test_paths.h"

namespace {

class SdlSoundTest : public ::testing::Test {
 protected:
  // No sound card in the test machine: SDL's dummy driver plays into nothing.
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(SdlSoundTest, MissingOrBrokenFileIsSilent) {
  vm::TSdlSound sound(vmtest::LibAVDir());
  const std::string dir = vmtest::ScratchDir("sound");
  std::ofstream(dir + "not-a-wave.wav") << "RIFF but not really";
  // The empty name is included so that it too fails rather than opening the device.
  for (const std::string& file : {dir + "missing.wav", dir + "not-a-wave.wav", std::string()}) {
    EXPECT_FALSE(sound.PlayAsync(file)) << file;
    // A failed play leaves the device closed.
    EXPECT_FALSE(sound.DeviceOpen()) << file;
  }
}

TEST_F(SdlSoundTest, WaveFilePlaysWithoutWaiting) {
  // The ffmpeg arguments make a one-second 880 Hz sine tone.
  const std::string wav = vmtest::Generate("complete-tone.wav", "-f lavfi -i sine=frequency=880:duration=1");
  vm::TSdlSound sound(vmtest::LibAVDir());
  ASSERT_TRUE(sound.PlayAsync(wav)) << sound.LastError();
  EXPECT_TRUE(sound.DeviceOpen());
  // Playing again while the first sound is still going succeeds.
  ASSERT_TRUE(sound.PlayAsync(wav)) << "a second sound replaces the first";
  sound.Stop();
  EXPECT_FALSE(sound.DeviceOpen());
}

}  // namespace

namespace {

// SDL would put its own handlers on SIGTERM and SIGINT where it finds the default ones.
TEST_F(SdlSoundTest, StartingSoundLeavesTheSignalHandlersAlone) {
  const std::string wav = vmtest::Generate("complete-tone.wav", "-f lavfi -i sine=frequency=880:duration=1");
  struct sigaction original[2] = {};
  struct sigaction defaults = {};
  defaults.sa_handler = SIG_DFL;
  const int signals[2] = {SIGTERM, SIGINT};
  // Puts the default handlers in place first, so there is something SDL would replace, and saves
  // the originals for restoring.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(::sigaction(signals[i], &defaults, &original[i]), 0);
  {
    vm::TSdlSound sound(vmtest::LibAVDir());
    ASSERT_TRUE(sound.PlayAsync(wav)) << sound.LastError();
    for (int signal : signals) {
      struct sigaction now = {};
      ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
      // The handlers must still be the defaults while sound is playing.
      EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << signal;
    }
  }
  // Restores whatever handlers the test program had before.
  for (int i = 0; i < 2; ++i) ::sigaction(signals[i], &original[i], nullptr);
}

}  // namespace
