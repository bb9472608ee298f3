#include "media/player/snapshot_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "media/av_probe.h"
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
