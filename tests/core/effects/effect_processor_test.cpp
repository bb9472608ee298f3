// The effects of an entry on a frame: the region, the chain's order, the old-film machinery
// and its overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/effects/band_region.h"
#include "core/effects/effect_processor.h"
#include "engine/ffmpeg_loader.h"
#include "media/av_probe.h"
#include "support/test_paths.h"

namespace {

using vm::TBitmap;
using vm::TTree;

TBitmap GreyFrame(int w, int h, int first = 10) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto g = static_cast<std::uint32_t>(first + 10 * y + x);
      b.SetPixel(x, y, g | g << 8 | g << 16);
    }
  return b;
}

std::vector<int> Values(const TBitmap& b) {
  std::vector<int> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(static_cast<int>(b.Pixel(x, y) & 0xff));
  return v;
}

bool SameBytes(const TBitmap& a, const TBitmap& b) {
  return a.SizeInBytes() == b.SizeInBytes() && std::equal(a.Bits(), a.Bits() + a.SizeInBytes(), b.Bits());
}

TTree Entry(int left, int top, int right, int bottom) {
  TTree e;
  e.EffectOn = true;
  e.EffectLeft = left;
  e.EffectTop = top;
  e.EffectRight = right;
  e.EffectBottom = bottom;
  return e;
}

// The frame 4 x 3 is 10 11 12 13 / 20 21 22 23 / 30 31 32 33 from the top.
TEST(EffectRegion, OnlyTheRegionChanges) {
  struct Case {
    const char* name;
    TTree entry;
    std::vector<int> expected;
  };
  TTree whole = Entry(0, 0, 1, 1);  // a stale small region: the flag wins
  whole.EffectWholeFrame = true;
  whole.Brightness = 255;
  TTree edge = Entry(2, 1, 4, 3);  // reaches the right and bottom edges (exclusive)
  edge.Brightness = 255;
  TTree beyond = Entry(2, 1, 40, 30);  // stored for a larger picture
  beyond.Brightness = 255;
  TTree topLeft = Entry(0, 0, 2, 2);  // at (0, 0) but smaller: not the whole frame
  topLeft.Brightness = 255;
  TTree empty = Entry(1, 0, 1, 3);  // zero wide: one pixel
  empty.Brightness = 255;
  TTree column = Entry(1, 0, 2, 3);  // one pixel wide: blur sees only its own column
  column.Blur = 1;
  TTree mosaic = Entry(1, 0, 4, 3);  // blocks start at the region's bottom-left
  mosaic.Mosaic = 2;
  const int W = 255;
  const Case cases[] = {
      {"whole frame", whole, {W, W, W, W, W, W, W, W, W, W, W, W}},
      {"at the edge", edge, {10, 11, 12, 13, 20, 21, W, W, 30, 31, W, W}},
      {"beyond the frame", beyond, {10, 11, 12, 13, 20, 21, W, W, 30, 31, W, W}},
      {"top-left part", topLeft, {W, W, 12, 13, W, W, 22, 23, 30, 31, 32, 33}},
      {"zero width", empty, {10, W, 12, 13, 20, W, 22, 23, 30, W, 32, 33}},
      // Column 11 21 31: bottom (31+31+21+21)>>2 = 26, then (26+26+11+11)>>2 = 18,
      // then (18+18+11+11)>>2 = 14.
      {"one pixel wide", column, {10, 14, 12, 13, 20, 18, 22, 23, 30, 26, 32, 33}},
      {"mosaic blocks at the border", mosaic, {10, 12, 12, 13, 20, 22, 22, 23, 30, 22, 22, 23}},
  };
  for (const Case& c : cases) {
    vm::TEffectProcessor processor;
    TBitmap frame = GreyFrame(4, 3);
    processor.ApplyEffects(frame, c.entry);
    EXPECT_EQ(Values(frame), c.expected) << c.name;
  }
}

TEST(EffectRegion, AllValuesZeroLeaveTheFrameAlone) {
  vm::TEffectProcessor processor;
  TTree e = Entry(0, 0, 0, 0);
  e.EffectWholeFrame = true;
  TBitmap frame = GreyFrame(7, 5), before = frame;
  processor.ApplyEffects(frame, e);
  EXPECT_TRUE(SameBytes(frame, before));
}

TEST(EffectChain, RunsInItsFixedOrder) {
  // Brightness comes before contrast: 100 -> 130 -> 139; the other way round it would be 50.
  vm::TEffectProcessor processor;
  TTree e = Entry(0, 0, 1, 1);
  e.EffectWholeFrame = true;
  e.Brightness = 50;
  e.Contrast = 100;
  TBitmap frame = GreyFrame(1, 1, 100);
  processor.ApplyEffects(frame, e);
  EXPECT_EQ(Values(frame)[0], 139);
}

TEST(EffectChain, SaturationIsIgnoredWhileOldFilmIsOn) {
  vm::TEffectProcessor processor;  // no scratch lines yet and no overlay
  TTree e = Entry(0, 0, 1, 1);
  e.EffectWholeFrame = true;
  e.Saturation = 255;
  e.OldFilm = 30;
  TBitmap pixel(1, 1);
  pixel.SetPixel(0, 0, 0x000064c8);
  processor.ApplyEffects(pixel, e);
  EXPECT_EQ(pixel.Pixel(0, 0), 0x00626568u);  // only the old film's mix with S = 8
}

// A constant overlay frame.
class FlatOverlay : public vm::TOverlaySource {
 public:
  explicit FlatOverlay(int grey) : grey_(grey) {}
  bool NextFrame(TBitmap& frame) override {
    ++frames;
    frame = GreyFrame(3, 2, 0);
    const auto g = static_cast<std::uint32_t>(grey_);
    frame.Fill(g | g << 8 | g << 16);
    return true;
  }
  void Rewind() override {}
  void Close() override {}
  int frames = 0;

 private:
  int grey_;
};

TEST(OldFilm, LinesOverlayAndGreyMix) {
  FlatOverlay overlay(128);
  vm::TEffectProcessor processor(&overlay);
  processor.Seed(3);
  processor.ResetLines(9, 8);  // 9 div 5 + 1 = 2 lines
  EXPECT_EQ(processor.LineCount(), 2);
  TTree e = Entry(0, 0, 0, 0);
  e.EffectWholeFrame = true;
  e.OldFilm = 1;
  TBitmap frame(8, 8);
  frame.Fill(0x00ffffff);
  processor.ApplyEffects(frame, e);
  EXPECT_EQ(overlay.frames, 1);
  // White times 128 is 127; the grey mix (S = 124) of 127 gives 128. Only the scratch
  // columns hold darker bytes.
  int dark = 0;
  std::vector<bool> darkColumn(8, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t* p = frame.ScanLine(y) + x * 3;
      for (int c = 0; c < 3; ++c) {
        if (p[c] == 128) continue;
        ++dark;
        darkColumn[static_cast<std::size_t>(x)] = true;
        EXPECT_LT(p[c], 128);
      }
    }
  EXPECT_GT(dark, 0);
  EXPECT_LE(std::count(darkColumn.begin(), darkColumn.end(), true), 2);
  EXPECT_EQ(processor.LineCount(), 2);
}

TEST(OldFilm, OnePixelRegionAndDyingLines) {
  vm::TEffectProcessor processor;
  processor.ResetLines(30, 1);  // 7 lines
  TTree e = Entry(5, 5, 5, 5);  // zero size: one pixel
  e.OldFilm = 30;
  TBitmap frame = GreyFrame(8, 8);
  for (int i = 0; i < 120; ++i) processor.ApplyEffects(frame, e);  // every line dies at least once
  EXPECT_EQ(processor.LineCount(), 7);
}

TEST(OldFilm, ALineDrawsItsColumnMovesAndDies) {
  vm::TOLDLine line(1, 2, 0.6, 0);
  TBitmap b(3, 2);
  b.Fill(0x00ffffff);
  line.Draw(b);
  EXPECT_EQ(b.Pixel(1, 0), 0u);
  EXPECT_EQ(b.Pixel(1, 1), 0u);
  EXPECT_EQ(b.Pixel(0, 0), 0x00ffffffu);
  EXPECT_DOUBLE_EQ(line.X, 1.6);
  EXPECT_FALSE(line.Dead);
  line.Draw(b);  // round(1.6) = 2
  EXPECT_EQ(b.Pixel(2, 1), 0u);
  EXPECT_TRUE(line.Dead);
  vm::TOLDLine outside(5, 1, 0, 0);
  outside.Draw(b);  // off the picture: nothing painted, still ages
  EXPECT_TRUE(outside.Dead);
}

TEST(OldFilm, TheOverlayFileLoopsWithoutEnd) {
  std::string error;
  ASSERT_TRUE(vm::LoadAVLib(vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
  vm::TAVProbe probe;
  ASSERT_TRUE(probe.Open(vmtest::ProgramDir() + "data/oldfilm.dat")) << probe.LastError();
  vm::TProbeOverlay overlay(probe);
  TBitmap frame;
  // Two frames are read for each one used: 100 uses pass its end more than once.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(overlay.NextFrame(frame)) << "frame " << i;
  EXPECT_EQ(frame.Width(), 240);
  EXPECT_EQ(frame.Height(), 180);
  probe.Close();
  EXPECT_FALSE(overlay.NextFrame(frame));  // a closed probe gives up at once
}

}  // namespace

namespace {

TEST(EffectRegion, FromTheWindowsBand) {
  // A 640 x 480 frame shown at (0, 4) .. (280, 214) in the view: 16/7 source pixels a view pixel.
  const vm::TEffectRect picture{0, 4, 280, 214};
  vm::TBandRegion whole = vm::RegionFromBand(picture, picture, 640, 480);
  EXPECT_TRUE(whole.WholeFrame);
  EXPECT_DOUBLE_EQ(whole.ScaleX, 640.0 / 280);
  EXPECT_EQ(whole.Region.Right, 640);
  EXPECT_EQ(whole.Region.Bottom, 480);
  // The left half: left and top at the picture's corner are not the whole frame.
  vm::TBandRegion half = vm::RegionFromBand({0, 4, 140, 214}, picture, 640, 480);
  EXPECT_FALSE(half.WholeFrame);
  EXPECT_EQ(half.Region.Left, 0);
  EXPECT_EQ(half.Region.Top, 0);
  EXPECT_EQ(half.Region.Right, 320);
  EXPECT_EQ(half.Region.Bottom, 480);
  // Rounded to the nearest source pixel: 33 * 16/7 = 75.43, (100 - 4) * 480/210 = 219.43.
  vm::TBandRegion part = vm::RegionFromBand({33, 100, 34, 101}, picture, 640, 480);
  EXPECT_EQ(part.Region.Left, 75);
  EXPECT_EQ(part.Region.Top, 219);
  EXPECT_EQ(part.Region.Right, 78);
  EXPECT_EQ(part.Region.Bottom, 222);
}

}  // namespace
