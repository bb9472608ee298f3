#include "engine/picture/black_borders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "engine/picture/stream_picture.h"
#include "support/test_paths.h"

using namespace vm;

namespace vm {
void PrintTo(const TPictureArea& a, std::ostream* os) {
  *os << a.Left << ":" << a.Top << ":" << a.Right << ":" << a.Bottom;
}
}  // namespace vm

namespace {

class BlackBorders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(LoadAVLib(kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
};

// A 16x12 picture of one plane of `bytes` per sample, every sample `fill`.
struct TPlane {
  TPlane(int bytes, unsigned fill) : data(16 * 12 * bytes), bytes(bytes) {
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) Set(x, y, fill);
  }
  void Set(int x, int y, unsigned v) {
    std::uint8_t* p = data.data() + (y * 16 + x) * bytes;
    p[0] = static_cast<std::uint8_t>(v & 0xff);
    if (bytes == 2) p[1] = static_cast<std::uint8_t>(v >> 8);
  }
  TPictureArea Area(int format, int range) {
    std::vector<std::uint8_t> chroma(16 * 12 * bytes, 0);
    const std::uint8_t* planes[4] = {data.data(), chroma.data(), chroma.data(), nullptr};
    const int lines[4] = {16 * bytes, 8 * bytes, 8 * bytes, 0};
    TLumaPlane luma;
    EXPECT_TRUE(luma.Take(planes, lines, format, 16, 12, range));
    return PictureArea(luma);
  }
  std::vector<std::uint8_t> data;
  int bytes;
};

}  // namespace

// Border rows and columns are black all along; one brighter pixel keeps its row and column,
// and the black level follows the range and the bit depth.
TEST_F(BlackBorders, OnlyRowsAndColumnsBlackAllAlongAreBorder) {
  struct TCase {
    const char* name;
    int format, range, bytes;
    unsigned black;  // in the format's own steps
    int step;        // one 8-bit step in them
  };
  const TCase cases[] = {
      {"limited 8-bit", AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, 1, 16, 1},
      {"unmarked YUV is limited", AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED, 1, 16, 1},
      {"full-range JPEG", AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED, 1, 0, 1},
      {"grey", AV_PIX_FMT_GRAY8, AVCOL_RANGE_UNSPECIFIED, 1, 0, 1},
      {"limited 10-bit", AV_PIX_FMT_YUV420P10LE, AVCOL_RANGE_MPEG, 2, 64, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned nearBlack = c.black + kBorderTolerance * c.step;
    TPlane p(c.bytes, nearBlack);
    EXPECT_TRUE(p.Area(c.format, c.range).Empty()) << "black all over";
    // The picture: rows 3..8, columns 2..13, dark but for one star in its top row and
    // another in its left column.
    for (int y = 3; y < 9; ++y)
      for (int x = 2; x < 14; ++x) p.Set(x, y, c.black + 2 * c.step);
    p.Set(9, 3, nearBlack + c.step);
    p.Set(2, 7, nearBlack + c.step);
    p.Set(13, 8, nearBlack + c.step);
    EXPECT_EQ(p.Area(c.format, c.range), (TPictureArea{2, 3, 14, 9}));
  }
}

// A bar line with a few bright pixels beside a bright picture edge is compression ringing and
// stays bar; the same line beside a dark picture edge, or at the frame's edge, is the picture's.
TEST_F(BlackBorders, RingingBesideABrightEdgeStaysBar) {
  for (const unsigned edge : {200u, 48u}) {
    SCOPED_TRACE(edge);
    TPlane p(1, 16);
    for (int y = 3; y < 9; ++y)
      for (int x = 0; x < 16; ++x) p.Set(x, y, y == 3 || y == 8 ? edge : 120);
    p.Set(5, 2, 60);   // rings above the top edge
    p.Set(6, 9, 60);   // and below the bottom edge,
    p.Set(7, 10, 60);  // two lines deep
    const bool ringing = edge == 200;
    EXPECT_EQ(p.Area(AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG),
              (TPictureArea{0, ringing ? 3 : 2, 16, ringing ? 9 : 11}));
  }
  // Without a bar beyond it, a faint outer line is the picture's own.
  TPlane full(1, 120);
  for (int x = 0; x < 16; ++x) full.Set(x, 0, 16);
  full.Set(5, 0, 60);
  EXPECT_EQ(full.Area(AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG), (TPictureArea{0, 0, 16, 12}));
}

TEST_F(BlackBorders, AreasJoinAlignAndTurnWithThePicture) {
  EXPECT_EQ(Joined({}, {1, 2, 3, 4}), (TPictureArea{1, 2, 3, 4}));
  EXPECT_EQ(Joined({0, 5, 10, 9}, {2, 3, 8, 12}), (TPictureArea{0, 3, 10, 12}));
  // Widened outwards to whole chroma samples, never past the frame.
  EXPECT_EQ(Aligned({3, 23, 317, 157}, 1, 1, 320, 180), (TPictureArea{2, 22, 318, 158}));
  EXPECT_EQ(Aligned({3, 23, 319, 179}, 1, 0, 319, 179), (TPictureArea{2, 23, 319, 179}));
  EXPECT_EQ(Aligned({3, 23, 317, 157}, 0, 0, 320, 180), (TPictureArea{3, 23, 317, 157}));

  // The area lands where the turned picture shows its pixels.
  const int w = 12, h = 8;
  const TPictureArea area{2, 1, 7, 4};
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    TBitmap stored(w, h);
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x) std::memset(stored.ScanLine(y) + x * 3, 255, 3);
    const TBitmap turned = TurnedBitmap(stored, rotation);
    TPictureArea lit{turned.Width(), turned.Height(), 0, 0};
    for (int y = 0; y < turned.Height(); ++y)
      for (int x = 0; x < turned.Width(); ++x)
        if (turned.ScanLine(y)[x * 3])
          lit = {std::min(lit.Left, x), std::min(lit.Top, y), std::max(lit.Right, x + 1),
                 std::max(lit.Bottom, y + 1)};
    EXPECT_EQ(Turned(area, w, h, rotation), lit);
  }
}
