#include "platform/sound.h"

#include <gtest/gtest.h>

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
  for (const std::string& file : {dir + "missing.wav", dir + "not-a-wave.wav", std::string()}) {
    EXPECT_FALSE(sound.PlayAsync(file)) << file;
    EXPECT_FALSE(sound.DeviceOpen()) << file;
  }
}

TEST_F(SdlSoundTest, WaveFilePlaysWithoutWaiting) {
  const std::string wav = vmtest::Generate("complete-tone.wav", "-f lavfi -i sine=frequency=880:duration=1");
  vm::TSdlSound sound(vmtest::LibAVDir());
  ASSERT_TRUE(sound.PlayAsync(wav)) << sound.LastError();
  EXPECT_TRUE(sound.DeviceOpen());
  ASSERT_TRUE(sound.PlayAsync(wav)) << "a second sound replaces the first";
  sound.Stop();
  EXPECT_FALSE(sound.DeviceOpen());
}

}  // namespace
