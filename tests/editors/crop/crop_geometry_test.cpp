// The crop window's arithmetic: where the frame lies in the 280 x 209 box, window pixels to
// source pixels and back, the band clipped to the picture, and the edge corrections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "editors/crop/crop_geometry.h"

namespace {

using vm::TCropEdge;
using vm::TCropGeometry;
using vm::TCropRect;

struct TFrameCase {
  const char* name;
  int width, height;   // the upright frame in stored pixels
  double pixelAspect;  // as shown
  TCropRect picture;   // where it lies in the box
};

// A turned phone recording (640 x 480 stored, shown upright as 480 x 640) and two anamorphic
// sources (PAL 16:9 and a 2:1 pixel) beside a plain one.
const TFrameCase kFrames[] = {
    {"Plain", 640, 480, 0, {0, 0, 279, 209}},
    {"Turned90", 480, 640, 0, {61, 0, 218, 209}},
    {"Pal169", 720, 576, 16.0 / 15.0, {0, 0, 279, 209}},
    {"WidePixels", 640, 480, 2.0, {0, 52, 280, 157}},
};

class FrameCase : public ::testing::TestWithParam<TFrameCase> {};

TEST_P(FrameCase, BoxAndSourcePixelsMeetAsTheUserSeesThePicture) {
  const TFrameCase& c = GetParam();
  const TCropGeometry g = TCropGeometry::Fitted(c.width, c.height, c.pixelAspect, 280, 209);
  EXPECT_EQ(g.Picture(), c.picture);
  // The picture keeps the shape it is shown in.
  const double shown = c.width * (c.pixelAspect > 0 ? c.pixelAspect : 1.0) / c.height;
  EXPECT_NEAR(static_cast<double>(g.Picture().Width()) / g.Picture().Height(), shown, 0.02);

  // The whole picture, or a band dragged beyond it, is the whole frame.
  EXPECT_EQ(g.EdgesOfBand(g.Picture()), g.WholeFrame());
  EXPECT_EQ(g.EdgesOfBand({-50, -50, 1000, 1000}), g.WholeFrame());
  EXPECT_EQ(g.BandOfEdges(g.WholeFrame()), g.Picture());

  // Edges in source pixels put the band where they are, within one window pixel.
  const TCropRect edges{100, 80, 420, 320};
  const TCropRect band = g.BandOfEdges(edges);
  const TCropRect back = g.EdgesOfBand(band);
  const int slackX = static_cast<int>(std::ceil(g.ScaleX() / 2)),
            slackY = static_cast<int>(std::ceil(g.ScaleY() / 2));
  EXPECT_NEAR(back.Left, edges.Left, slackX);
  EXPECT_NEAR(back.Right, edges.Right, slackX);
  EXPECT_NEAR(back.Top, edges.Top, slackY);
  EXPECT_NEAR(back.Bottom, edges.Bottom, slackY);
  EXPECT_NEAR((band.Left - g.Picture().Left) * g.ScaleX(), edges.Left, g.ScaleX());
  EXPECT_NEAR((band.Bottom - g.Picture().Top) * g.ScaleY(), edges.Bottom, g.ScaleY());
}

INSTANTIATE_TEST_SUITE_P(Sources, FrameCase, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CropGeometry, EdgesStayInsideTheFrameAndKeepAPixel) {
  const TCropGeometry g({0, 0, 280, 210}, 640, 480);
  EXPECT_EQ(g.Kept({-5, -5, 700, 500}), (TCropRect{0, 0, 640, 480}));
  EXPECT_EQ(g.Kept({300, 200, 300, 100}), (TCropRect{300, 200, 301, 201}));
  EXPECT_EQ(g.Kept({640, 480, 640, 480}), (TCropRect{639, 479, 640, 480}));
  // A band wholly beside the picture still keeps one pixel at its edge.
  const TCropRect beside = g.EdgesOfBand({300, 0, 320, 100});
  EXPECT_EQ(beside.Width(), 1);
}

TEST(CropGeometry, AnEdgeTooNearItsOppositeIsSetTwentyPixelsAway) {
  struct TCorrection {
    TCropRect typed;
    TCropEdge edge;
    TCropRect expected;
  };
  const TCorrection cases[] = {
      {{630, 0, 640, 480}, TCropEdge::Left, {620, 0, 640, 480}},
      {{629, 0, 640, 480}, TCropEdge::Left, {629, 0, 640, 480}},
      {{100, 0, 105, 480}, TCropEdge::Right, {100, 0, 120, 480}},
      {{100, 0, 111, 480}, TCropEdge::Right, {100, 0, 111, 480}},
      {{0, 475, 640, 480}, TCropEdge::Top, {0, 460, 640, 480}},
      {{0, 80, 640, 90}, TCropEdge::Bottom, {0, 80, 640, 100}},
  };
  for (const TCorrection& c : cases) EXPECT_EQ(vm::CorrectedEdges(c.typed, c.edge), c.expected);
}

}  // namespace
