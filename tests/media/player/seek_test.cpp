// Exact seeks on a file with few key frames, a quiet paused player, and the threads' end
// when the playback has already closed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "player_test_support.h"

namespace {

using vmtest::PlayerTest;

// One key frame at the start and one at 4 s (B-frames between): every seek but one decodes
// on from a key frame well before its target. Sound along, as most recordings have.
std::string SparseKeys() {
  return vmtest::Generate("player_sparse_keys.mp4",
                          "-f lavfi -i testsrc=duration=6:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=6 -c:v libx264 -preset ultrafast -bf 2 -g 100 "
                          "-keyint_min 100 -sc_threshold 0 -pix_fmt yuv420p -c:a aac -shortest");
}

struct SeekCase {
  std::int64_t target;  // microseconds
  std::int64_t shown;   // the picture whose time span holds it
};

// Off a frame, on a frame, just after a key frame, the start, past the end (the last picture).
const SeekCase kSeeks[] = {
    {3'700'000, 3'680'000}, {1'320'000, 1'320'000},  {4'050'000, 4'040'000}, {0, 0},
    {5'999'000, 5'960'000}, {60'000'000, 5'960'000},
};

class ExactSeekTest : public PlayerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExactSeekTest, ShowsThePictureAtTheTarget) {
  const bool playing = GetParam();
  ASSERT_TRUE(player_.Open(SparseKeys(), &surface_, true)) << player_.LastError();
  std::int64_t pts = -1, at = 0;
  ASSERT_TRUE(Eventually([&] { return player_.SeekShown(pts, at); }));
  if (playing) player_.Resume();
  for (const SeekCase& c : kSeeks) {
    SCOPED_TRACE(c.target);
    player_.SeekAfterPending(0, c.target);
    pts = -1;
    ASSERT_TRUE(Eventually([&] { return player_.SeekShown(pts, at); }));
    EXPECT_EQ(pts, c.shown);
    if (!playing) {
      std::int64_t current = -1;
      player_.CurrentFrame(current);
      EXPECT_EQ(current, c.shown);
      EXPECT_TRUE(player_.IsPaused());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PausedAndPlaying, ExactSeekTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "Playing" : "Paused";
                         });

// While the knob is dragged the key frame before the target is enough.
TEST_F(PlayerTest, AKeyFrameSeekShowsTheKeyFrameBefore) {
  ASSERT_TRUE(player_.Open(SparseKeys(), &surface_, true)) << player_.LastError();
  std::int64_t pts = -1, at = 0;
  ASSERT_TRUE(Eventually([&] { return player_.SeekShown(pts, at); }));
  player_.Seek(vm::sfKeyFrame, 5'500'000);
  ASSERT_TRUE(Eventually([&] { return player_.SeekShown(pts, at); }));
  EXPECT_EQ(pts, 4'000'000);
}

// Paused with its picture on screen, the player draws nothing more until asked.
TEST_F(PlayerTest, APausedPlayerDrawsNothingMore) {
  ASSERT_TRUE(player_.Open(SparseKeys(), &surface_, true)) << player_.LastError();
  ASSERT_TRUE(Eventually([&] { return surface_.Shows() > 0; }));
  const int shows = surface_.Shows();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(surface_.Shows(), shows);
  player_.SurfaceExposed();
  EXPECT_TRUE(Eventually([&] { return surface_.Shows() > shows; }));
}

// A playback that has closed already (here by a Stop that did not wait) still has its event
// thread delivering the stop: a waiting Stop returns only after it.
TEST_F(PlayerTest, StopWaitsForTheEventsOfAClosedPlayback) {
  std::atomic<bool> stopDelivered{false};
  player_.OnState = [&](vm::TFFBaseComponent*, vm::TPlayState state) {
    if (state != vm::psStop) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stopDelivered = true;
  };
  ASSERT_TRUE(player_.Open(SparseKeys(), &surface_, true)) << player_.LastError();
  player_.Stop(false);
  ASSERT_TRUE(Eventually([&] { return player_.VideoStreamIndex() == -1; }));
  player_.Stop(true);
  EXPECT_TRUE(stopDelivered);
}

}  // namespace
