// The clip window's track without a window: typed times, marker drags in pixels and
// times, the markers kept apart, and the section play's stop.
#include <gtest/gtest.h>

#include "editors/clip/clip_track.h"

namespace {

constexpr std::int64_t kSecond = 1'000'000;

// 7.98 s: k = 20 000 µs per pixel exactly.
vm::TClipTrack Track(std::int64_t start = 2 * kSecond, std::int64_t end = 6 * kSecond) {
  vm::TClipTrack track;
  track.SetDuration(7'980'000);
  track.Load(start, end);
  return track;
}

struct TypedCase {
  bool start;
  const char* text;
  std::int64_t expected;  // -1: refused, the value stays
};

class TypedTime : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedTime, AcceptsTimesInsideTheFileAndBeforeTheOtherEnd) {
  const TypedCase c = GetParam();
  vm::TClipTrack track = Track();
  const bool taken = c.start ? track.TypeStart(c.text) : track.TypeEnd(c.text);
  EXPECT_EQ(taken, c.expected >= 0);
  EXPECT_EQ(c.start ? track.ClipStart() : track.ClipEnd(), c.expected >= 0 ? c.expected
                                                           : c.start       ? 2 * kSecond
                                                                           : 6 * kSecond);
  EXPECT_EQ(c.start ? track.ClipEnd() : track.ClipStart(), c.start ? 6 * kSecond : 2 * kSecond);
  EXPECT_GE(track.EndLeft() - track.StartLeft(), vm::TClipTrack::kGap);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedTime,
    ::testing::Values(TypedCase{true, "0:0:1.5", 1'500'000}, TypedCase{true, "00:00:05.999", 5'999'000},
                      TypedCase{true, "0:0:0", 0}, TypedCase{true, "00:00:06.000", -1},  // equal to the end
                      TypedCase{true, "0:0:7", -1},                                      // after the end
                      TypedCase{true, "0:0:-1", -1}, TypedCase{true, "0:0:-0.5", -1},    // negative
                      TypedCase{true, "0:1.5", -1}, TypedCase{true, "0:0:0:1", -1},      // not three parts
                      TypedCase{true, "0:x:1", -1}, TypedCase{true, "0::1", -1}, TypedCase{true, "", -1},
                      TypedCase{true, "0:0:1,5", -1},  // the decimal point is a point
                      TypedCase{true, "99999999999999:0:0", -1}, TypedCase{false, "0:0:7.98", 7'980'000},
                      TypedCase{false, "0:0:2.001", 2'001'000},
                      TypedCase{false, "0:0:2", -1},  // equal to start
                      TypedCase{false, "0:0:1", -1},  // before start
                      TypedCase{false, "0:0:8", -1},  // past the file
                      TypedCase{false, "0:1:0", -1}, TypedCase{false, "nonsense", -1}));

TEST(ClipTrack, FullRangeAndTimeToPixel) {
  vm::TClipTrack track;
  track.SetDuration(8'000'000);  // k = round(20050.1) = 20050
  track.Reset();
  EXPECT_EQ(track.PixelTime(), 20050);
  EXPECT_EQ(track.ClipStart(), 0);
  EXPECT_EQ(track.ClipEnd(), 399 * 20050);  // 50 µs past the end: within 200 µs
  EXPECT_EQ(track.StartLeft(), 22);
  EXPECT_EQ(track.EndLeft(), 421);
  EXPECT_EQ(track.StripLeft(), 28);
  EXPECT_EQ(track.StripWidth(), 395);
  EXPECT_TRUE(track.FullRange());
  // round(t ÷ (D ÷ 399)) + 22.
  EXPECT_EQ(track.LeftOf(1'000'000), 22 + 50);  // 49.875
  EXPECT_EQ(track.LeftOf(8'000'000), 421);
  EXPECT_EQ(track.LeftOf(9'000'000), 421);  // kept on the track
}

TEST(ClipTrack, MarkerDragsMapPixelsToTimes) {
  vm::TClipTrack track = Track(0, 0);
  track.Reset();
  ASSERT_EQ(track.PixelTime(), 20000);
  EXPECT_TRUE(track.DragStart(100));
  EXPECT_EQ(track.StartLeft(), 122);
  EXPECT_EQ(track.ClipStart(), 100 * 20000);
  EXPECT_TRUE(track.DragEnd(-99));
  EXPECT_EQ(track.EndLeft(), 322);
  EXPECT_EQ(track.ClipEnd(), 300 * 20000);
  EXPECT_EQ(track.StripLeft(), 128);
  EXPECT_EQ(track.StripWidth(), 322 - 122 - 4);
  EXPECT_EQ(track.ClipLength(), 200 * 20000);
  EXPECT_FALSE(track.FullRange());

  // The markers stop 7 pixels apart.
  EXPECT_TRUE(track.DragStart(500));
  EXPECT_EQ(track.StartLeft(), 315);
  EXPECT_EQ(track.ClipStart(), 293 * 20000);
  EXPECT_FALSE(track.DragEnd(-50));
  EXPECT_EQ(track.EndLeft(), 322);
  // A fast drag past either end of the track stops at that end.
  EXPECT_TRUE(track.DragStart(-1000));
  EXPECT_EQ(track.StartLeft(), 22);
  EXPECT_EQ(track.ClipStart(), 0);
  EXPECT_TRUE(track.DragEnd(1000));
  EXPECT_EQ(track.EndLeft(), 421);
  EXPECT_EQ(track.ClipEnd(), 399 * 20000);
}

TEST(ClipTrack, TimesCloseTogetherLeaveBothMarkersMovable) {
  vm::TClipTrack track = Track();
  ASSERT_TRUE(track.TypeStart("0:0:5.99"));  // one pixel before the end
  EXPECT_EQ(track.ClipStart(), 5'990'000);
  EXPECT_EQ(track.EndLeft() - track.StartLeft(), 7);
  EXPECT_TRUE(track.DragStart(-10));
  EXPECT_TRUE(track.DragEnd(10));
  // At the very end of the track the start marker gives way.
  ASSERT_TRUE(track.EndHere(7'980'000));
  ASSERT_TRUE(track.StartHere(7'970'000));
  EXPECT_EQ(track.EndLeft(), 421);
  EXPECT_EQ(track.StartLeft(), 414);
  EXPECT_EQ(track.ClipStart(), 7'970'000);  // the times stay as chosen
  EXPECT_EQ(track.ClipEnd(), 7'980'000);
  EXPECT_FALSE(track.StartHere(7'980'000));  // not before the end
  EXPECT_FALSE(track.EndHere(7'970'000));    // not after the start
  EXPECT_FALSE(track.StartHere(-1));         // nothing playing
}

TEST(ClipTrack, SectionPlayPausesAtTheFirstReportAtOrAfterTheEnd) {
  vm::TSectionPlay section;
  EXPECT_FALSE(section.EndReached(9 * kSecond, 6 * kSecond));  // not playing a section
  section.Begin();
  // The position from before the seek to the start is still on its way.
  EXPECT_FALSE(section.EndReached(6 * kSecond, 6 * kSecond));
  EXPECT_FALSE(section.EndReached(2 * kSecond, 6 * kSecond));
  EXPECT_FALSE(section.EndReached(5'960'000, 6 * kSecond));
  EXPECT_TRUE(section.EndReached(6 * kSecond, 6 * kSecond));
  section.Cancel();
  EXPECT_FALSE(section.EndReached(7 * kSecond, 6 * kSecond));
}

}  // namespace
