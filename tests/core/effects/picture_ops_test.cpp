// The effects' pixel arithmetic on small pictures whose results were worked out by hand.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/effects/picture_ops.h"

namespace {

using vm::TBitmap;
namespace fx = vm::fx;

// A picture of grey pixels, given row by row from the top.
TBitmap Grey(int width, std::initializer_list<int> values) {
  const int height = static_cast<int>(values.size()) / width;
  TBitmap b(width, height);
  int i = 0;
  for (int v : values) {
    const auto g = static_cast<std::uint32_t>(v);
    b.SetPixel(i % width, i / width, g | g << 8 | g << 16);
    ++i;
  }
  return b;
}

// The red channel of every pixel, row by row from the top (grey pictures stay grey).
std::vector<int> Values(const TBitmap& b) {
  std::vector<int> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(static_cast<int>(b.Pixel(x, y) & 0xff));
  return v;
}

TEST(EffectCurves, LightnessAndContrastTables) {
  struct Case {
    const char* name;
    fx::TCurve curve;
    int in, out;
  };
  for (const Case& c : {
           Case{"brightness 1 keeps white", fx::LightnessCurve(1), 255, 255},
           Case{"brightness 1 lifts black", fx::LightnessCurve(1), 0, 1},
           Case{"brightness 1", fx::LightnessCurve(1), 100, 101},
           Case{"brightness 255", fx::LightnessCurve(255), 0, 255},
           Case{"brightness -255", fx::LightnessCurve(-255), 255, 0},
           Case{"brightness -100 top", fx::LightnessCurve(-100), 255, 155},
           Case{"brightness -100 middle", fx::LightnessCurve(-100), 128, 78},
           Case{"brightness 0 is the identity", fx::LightnessCurve(0), 77, 77},
           Case{"contrast 127 at 128", fx::ContrastCurve(127), 128, 255},
           Case{"contrast 127 at 127", fx::ContrastCurve(127), 127, 0},
           Case{"contrast 64 below", fx::ContrastCurve(64), 63, 0},
           Case{"contrast 64 middle", fx::ContrastCurve(64), 128, 129},
           Case{"contrast 64 ramp end", fx::ContrastCurve(64), 191, 255},
           Case{"contrast -255 black", fx::ContrastCurve(-255), 0, 255},
           Case{"contrast -255 white", fx::ContrastCurve(-255), 255, 1},
           Case{"contrast -128 black", fx::ContrastCurve(-128), 0, 128},
           Case{"contrast -128 white", fx::ContrastCurve(-128), 255, 128},
       })
    EXPECT_EQ(c.curve[static_cast<std::size_t>(c.in)], c.out) << c.name;
}

TEST(EffectCurves, RampWritesNothingBackwards) {
  fx::TCurve t{};
  t.fill(7);
  fx::Ramp(t, 200, 0, 100, 255);
  EXPECT_EQ(t[150], 7);
}

TEST(EffectPixels, ChannelLightnessTouchesOneChannel) {
  TBitmap b(1, 1);
  b.SetPixel(0, 0, 0x00102030);  // red 0x30, green 0x20, blue 0x10
  fx::Lightness(b, 255, 0, -255);
  EXPECT_EQ(b.Pixel(0, 0), 0x000020ffu);
}

TEST(EffectPixels, SaturationMixAndItsClamping) {
  struct Case {
    std::uint32_t in;
    int s;
    std::uint32_t out;
  };
  // Pixel red 200, green 100, blue 0: grey m = 100.
  constexpr std::uint32_t kPixel = 0x000064c8;
  for (const Case& c : {
           Case{kPixel, 256, 0x000165c9},      // colour kept, one step lighter
           Case{kPixel, 0, 0x00656565},        // grey m + 1
           Case{kPixel, 1, 0x00656565},        // saturation -255: grey
           Case{kPixel, 8, 0x00626568},        // old film 30
           Case{0x00ffffff, 511, 0x00ffffff},  // 256 clamped to 255
           Case{0x000000ff, 511, 0x000000ff},  // green and blue below 0 clamped to 0
       }) {
    TBitmap b(1, 1);
    b.SetPixel(0, 0, c.in);
    fx::SaturationMix(b, c.s);
    EXPECT_EQ(b.Pixel(0, 0), c.out) << "S=" << c.s << " in=" << std::hex << c.in;
  }
}

TEST(EffectPixels, NeighbourOperationsInPlace) {
  struct Case {
    const char* name;
    TBitmap picture;
    void (*op)(TBitmap&, int);
    int value;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // Mosaic 1: every pixel takes its upper-right neighbour, clamped at the top and right.
      {"mosaic 1",
       Grey(3, {1, 2, 3, 4, 5, 6}),
       [](TBitmap& b, int v) { fx::Mosaic(b, v, v); },
       1,
       {2, 3, 3, 2, 3, 3}},
      // Mosaic 2 on 3 x 3: blocks from the bottom-left, the last ones cut at the edges.
      {"mosaic 2 at the border",
       Grey(3, {0, 1, 2, 10, 11, 12, 20, 21, 22}),
       [](TBitmap& b, int v) { fx::Mosaic(b, v, v); },
       2,
       {1, 1, 2, 11, 11, 12, 11, 11, 12}},
      // One row: both neighbour rows are the row itself, so new values feed the next pixel.
      {"blur one row", Grey(3, {0, 100, 200}), fx::Blur, 1, {50, 125, 162}},
      // One column, rows from the bottom: the bottom row first.
      {"blur one column", Grey(1, {0, 100, 200}), fx::Blur, 1, {37, 75, 150}},
      {"blur single pixel", Grey(1, {77}), fx::Blur, 10, {77}},
      {"sharpen single pixel", Grey(1, {77}), fx::Sharpen, 3, {77}},
      {"sharpen clamps at 0", Grey(3, {0, 60, 0}), fx::Sharpen, 1, {0, 100, 0}},
      {"sharpen clamps both ways", Grey(3, {255, 60, 255}), fx::Sharpen, 1, {255, 0, 255}},
      {"emboss single pixel", Grey(1, {77}), fx::Emboss, 2, {77}},
      {"emboss one column", Grey(1, {0, 100, 200}), fx::Emboss, 1, {204, 255, 255}},
  };
  for (const Case& c : cases) {
    TBitmap b = c.picture;
    c.op(b, c.value);
    EXPECT_EQ(Values(b), c.expected) << c.name;
  }
}

// The straightforward reading of the rules, one pixel at a time, to hold the row-at-a-time
// loops to on pictures large enough for their middle stretches.
void ReferenceDiagonal(TBitmap& b, int d, int wbl, int wbr, int wal, int war, int wc, bool blur) {
  const int w = b.Width(), h = b.Height();
  const auto at = [&](int x, int yb, int c) -> std::uint8_t& {
    x = std::clamp(x, 0, w - 1);
    yb = std::clamp(yb, 0, h - 1);
    return b.ScanLine(h - 1 - yb)[x * 3 + c];
  };
  for (int yb = 0; yb < h; ++yb)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int bl = at(x - d, yb - d, c), br = at(x + d, yb - d, c), al = at(x - d, yb + d, c),
                  ar = at(x + d, yb + d, c), ce = at(x, yb, c);
        const int v =
            blur ? (bl + br + al + ar) >> 2
                 : (wbl * bl + wbr * br + wal * al + war * ar + wc * ce) / (wbl + wbr + wal + war + wc);
        at(x, yb, c) = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
}

TBitmap Pattern(int w, int h) {
  TBitmap b(w, h);
  vm::TEffectRandom random(7);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w * 3; ++i) b.ScanLine(y)[i] = static_cast<std::uint8_t>(random.Random(256));
  return b;
}

TEST(EffectPixels, RowLoopsMatchThePixelRules) {
  for (const auto& [w, h] : {std::pair{37, 23}, std::pair{5, 40}, std::pair{2, 2}})
    for (int d = 1; d <= 4; ++d) {
      TBitmap a = Pattern(w, h), b = a;
      fx::Sharpen(a, d);
      ReferenceDiagonal(b, d, 1, 1, 1, 1, -10, false);
      EXPECT_EQ(Values(a), Values(b)) << "sharpen " << w << "x" << h << " d=" << d;
      a = b = Pattern(w, h);
      fx::Emboss(a, d);
      ReferenceDiagonal(b, d, 4, 4, -4, -4, 10, false);
      EXPECT_EQ(Values(a), Values(b)) << "emboss " << w << "x" << h << " d=" << d;
      a = b = Pattern(w, h);
      fx::Blur(a, d);
      for (int k = 1; k <= d; ++k) ReferenceDiagonal(b, k, 0, 0, 0, 0, 0, true);
      EXPECT_EQ(Values(a), Values(b)) << "blur " << w << "x" << h << " passes=" << d;
      EXPECT_EQ(a.SizeInBytes(), b.SizeInBytes());
      EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + a.SizeInBytes(), b.Bits())) << "green and blue too";
    }
}

TEST(EffectPixels, NoiseStaysWithinItsAmplitude) {
  vm::TEffectRandom random(1);
  TBitmap b = Grey(4, {0, 0, 255, 255, 100, 100, 100, 100});
  const TBitmap before = b;
  fx::ColourNoise(b, 1, random);  // Random(1) - 0 is always 0
  EXPECT_EQ(Values(b), Values(before));
  fx::ColourNoise(b, 2, random);  // -1 or 0
  for (int y = 0; y < b.Height(); ++y)
    for (int i = 0; i < b.Width() * 3; ++i) {
      const int was = before.ScanLine(y)[i], now = b.ScanLine(y)[i];
      EXPECT_TRUE(now == std::max(0, was - 1) || now == was) << was << " -> " << now;
    }
  TBitmap white = Grey(8, {255, 255, 255, 255, 255, 255, 255, 255});
  fx::ColourNoise(white, 255, random);
  for (int i = 0; i < 24; ++i) EXPECT_GE(white.ScanLine(0)[i], 128);
}

TEST(EffectPixels, BilinearScalingAndMultiply) {
  TBitmap row(4, 1), column(1, 4);
  fx::ResizeBilinear(Grey(2, {0, 200}), row);
  EXPECT_EQ(Values(row), (std::vector<int>{0, 50, 100, 150}));
  // Rows count from the bottom: the bottom row is sampled exactly.
  fx::ResizeBilinear(Grey(1, {200, 0}), column);
  EXPECT_EQ(Values(column), (std::vector<int>{150, 100, 50, 0}));

  TBitmap a = Grey(3, {255, 200, 0}), wrong(2, 1);
  fx::MultiplyBlend(a, Grey(3, {255, 128, 255}));
  EXPECT_EQ(Values(a), (std::vector<int>{254, 100, 0}));
  fx::MultiplyBlend(a, wrong);  // sizes differ: nothing
  EXPECT_EQ(Values(a), (std::vector<int>{254, 100, 0}));
}

}  // namespace

namespace {

TEST(EffectRandomNumbers, ARowAtOnceIsTheSameSequence) {
  for (int count : {3, 8, 9, 17, 3840}) {
    vm::TEffectRandom one(11), many(11);
    std::vector<std::int32_t> filled(static_cast<std::size_t>(count));
    many.Fill(filled.data(), count, 255);
    for (int i = 0; i < count; ++i) ASSERT_EQ(filled[static_cast<std::size_t>(i)], one.Random(255)) << i;
    EXPECT_EQ(many.Random(1000), one.Random(1000)) << "and it goes on from the same place";
  }
}

}  // namespace
