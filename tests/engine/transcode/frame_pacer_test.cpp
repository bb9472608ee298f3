// Placing pictures on an output clock: a constant rate shows at each tick the latest picture
// begun by then, a variable rate keeps each picture once at its own time, and the last
// picture lasts until the end it is given.
#include <gtest/gtest.h>

#include <vector>

#include "engine/transcode/frame_pacer.h"

using vm::TFramePacer;
using vm::TPicturePlace;

namespace {

struct PacerCase {
  const char* name;
  bool variable;
  std::vector<double> starts;  // picture times in ticks; the last entry is the end
  std::vector<TPicturePlace> places;
};

void PrintTo(const PacerCase& c, std::ostream* os) {
  *os << c.name;
}

class FramePacerTest : public ::testing::TestWithParam<PacerCase> {};

const PacerCase kPacerCases[] = {
    // Each picture fills the ticks until the one its successor takes.
    {"constant_spread", false, {0, 1.4, 2.6, 4}, {{0, 1, 1}, {1, 2, 1}, {3, 1, 1}}},
    // Pictures crowded before a tick leave it to the latest of them.
    {"constant_crowded", false, {0, 0.3, 0.45, 2, 3}, {{0, 0, 1}, {0, 0, 1}, {0, 2, 1}, {2, 1, 1}}},
    // A late first picture still starts the output; a long last one lasts to its end.
    {"constant_long_last", false, {0.4, 1, 4.6}, {{0, 1, 1}, {1, 4, 1}}},
    // Variable: every picture at its own tick for as long as it is shown.
    {"variable_uneven",
     true,
     {0, 24, 70, 1640, 3210},
     {{0, 1, 24}, {24, 1, 46}, {70, 1, 1570}, {1640, 1, 1570}}},
    // Two pictures on one tick keep the first; a later one moves to its own time.
    {"variable_crowded", true, {0, 0.2, 3.7, 5}, {{0, 1, 1}, {1, 0, 1}, {4, 1, 1}}},
};

}  // namespace

TEST_P(FramePacerTest, PlacesEachPictureForTheTimeItIsShown) {
  const PacerCase& c = GetParam();
  TFramePacer pacer(c.variable);
  ASSERT_EQ(c.starts.size(), c.places.size() + 1);
  for (std::size_t i = 0; i < c.places.size(); ++i) {
    SCOPED_TRACE(i);
    const TPicturePlace place = pacer.Place(c.starts[i], c.starts[i + 1]);
    EXPECT_EQ(place.count, c.places[i].count);
    if (place.count == 0) continue;
    EXPECT_EQ(place.first, c.places[i].first);
    EXPECT_EQ(place.duration, c.places[i].duration);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePacerTest, ::testing::ValuesIn(kPacerCases),
                         [](const auto& info) { return std::string(info.param.name); });
