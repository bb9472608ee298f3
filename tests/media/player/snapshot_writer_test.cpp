#include "media/player/snapshot_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "media/av_probe.h"
#include "media/player/ff_player.h"
#include "support/test_paths.h"

namespace {

TEST(SnapshotWriter, NamesCountFromOneAfterThePlayedFile) {
  EXPECT_EQ(vm::SnapshotFileName("/pics", "/videos/clip.avi", 0, ".JPG"), "/pics/clip_1.JPG");
  EXPECT_EQ(vm::SnapshotFileName("/pics/", "clip.avi", 41, ".PNG"), "/pics/clip_42.PNG");
  EXPECT_EQ(vm::SnapshotExtension(3), ".TIFF");
  EXPECT_EQ(vm::SnapshotExtension(6), "");
}

// Every format is written by the libraries' own encoder and reads back at its size.
TEST(SnapshotWriter, WritesEveryFormat) {
  vm::TAVProbe probe;
  ASSERT_TRUE(probe.LoadAVLib(vmtest::LibAVDir())) << probe.LastError();
  vm::TBitmap bitmap(37, 22);
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 37; ++x) bitmap.SetPixel(x, y, x < 18 ? 0x0000FF : 0xFF0000);
  const std::string dir = vmtest::ScratchDir("snapshot-formats");
  for (int format = 0; format < 6; ++format) {
    const std::string file = vm::SnapshotFileName(dir, "clip.avi", format, vm::SnapshotExtension(format));
    SCOPED_TRACE(file);
    ASSERT_TRUE(vm::WriteSnapshot(bitmap, file));
    ASSERT_TRUE(probe.Open(file)) << probe.LastError();
    ASSERT_GE(probe.SelectVideoStream(-1), 0);
    ASSERT_TRUE(probe.DecodeNextFrame());
    vm::TBitmap back;
    ASSERT_TRUE(probe.GetBitmap(back));
    EXPECT_EQ(back.Width(), 37);
    EXPECT_EQ(back.Height(), 22);
    // Red on the left, blue on the right, near enough for the lossy formats.
    EXPECT_GT(back.Pixel(4, 10) & 0xFF, 160u);
    EXPECT_GT((back.Pixel(32, 10) >> 16) & 0xFF, 160u);
  }
}

// A GIF takes its palette from the picture: a soft gradient of skin tones comes back close,
// where the fixed 3-3-2 palette steps by 36 in red and green and 85 in blue.
TEST(SnapshotWriter, AGifKeepsThePicturesOwnColours) {
  vm::TFFPlayer player;  // the player's libraries, filters among them
  ASSERT_TRUE(player.LoadAVLib(vmtest::LibAVDir())) << player.LastError();
  vm::TBitmap bitmap(64, 8);
  const auto colour = [](int x) {
    return std::uint32_t((200 + x / 2) << 16 | (150 + x / 3) << 8 | (110 + x / 4));
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) bitmap.SetPixel(x, y, colour(x));
  const std::string file = vmtest::ScratchDir("snapshot-gif") + "clip_1.GIF";
  ASSERT_TRUE(vm::WriteSnapshot(bitmap, file));
  vm::TAVProbe probe;
  ASSERT_TRUE(probe.Open(file)) << probe.LastError();
  ASSERT_GE(probe.SelectVideoStream(-1), 0);
  ASSERT_TRUE(probe.DecodeNextFrame());
  vm::TBitmap back;
  ASSERT_TRUE(probe.GetBitmap(back));
  int worst = 0;
  for (int x = 0; x < 64; ++x)
    for (int shift : {0, 8, 16})
      worst = std::max(worst,
                       std::abs(int((back.Pixel(x, 4) >> shift) & 0xFF) - int((colour(x) >> shift) & 0xFF)));
  EXPECT_LE(worst, 8);
}

TEST(SnapshotWriter, AMissingFolderWritesNothing) {
  vm::TAVProbe probe;
  ASSERT_TRUE(probe.LoadAVLib(vmtest::LibAVDir()));
  vm::TBitmap bitmap(8, 8);
  const std::string dir = vmtest::ScratchDir("snapshot-missing") + "nowhere/";
  EXPECT_FALSE(vm::WriteSnapshot(bitmap, dir + "clip_1.PNG"));
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_FALSE(vm::WriteSnapshot(vm::TBitmap(), vmtest::ScratchDir("snapshot-empty") + "a.PNG"));
}

}  // namespace
