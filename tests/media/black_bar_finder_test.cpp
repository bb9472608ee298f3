#include "media/black_bar_finder.h"

#include <gtest/gtest.h>

#include <ostream>

#include "probe_fixture.h"
#include "support/bar_samples.h"

using namespace vm;
using namespace probetest;

namespace vm {
void PrintTo(const TPictureArea& a, std::ostream* os) {
  *os << a.Left << ":" << a.Top << ":" << a.Right << ":" << a.Bottom;
}
}  // namespace vm

using BlackBarFinder = ProbeTest;

// The crop proposed for each kind of source: the picture between the bars, edges on whole
// chroma samples, a turned source in the upright picture's pixels; none for a picture
// without bars, however dark.
TEST_F(BlackBarFinder, ProposesTheCropOfTheBarsAllPicturesShare) {
  struct TCase {
    const char* name;
    std::string file;
    std::int64_t start, end;  // the section looked at, µs
    bool found;
    TPictureArea picture;
    int width, height;
    int looked;  // pictures that were not black all over
  };
  const std::string fade = vmtest::BlackThenLetterboxSample();
  const TPictureArea letterbox{0, 22, 320, 158}, whole{0, 0, 320, 180};
  const TCase cases[] = {
      {"letterbox", vmtest::LetterboxSample(), 0, 0, true, letterbox, 320, 180, 10},
      {"turned letterbox", vmtest::TurnedLetterboxSample(), 0, 0, true, {22, 0, 158, 320}, 180, 320, 10},
      {"10-bit pillarbox", vmtest::PillarboxSample(), 0, 0, true, {40, 0, 280, 180}, 320, 180, 10},
      {"RGB windowbox", vmtest::WindowboxRgbSample(), 0, 0, true, {60, 40, 260, 140}, 320, 180, 4},
      {"black, then letterbox", fade, 0, 0, true, letterbox, 320, 180, 6},
      {"only its black seconds", fade, 0, 1'900'000, false, whole, 320, 180, 0},
      {"its letterboxed end", fade, 2'500'000, 0, true, letterbox, 320, 180, 10},
      {"dark night", vmtest::NightSample(), 0, 0, false, whole, 320, 180, 10},
      {"no bars", vmtest::NoBarsSample(), 0, 0, false, whole, 320, 180, 10},
  };
  TBlackBarFinder finder;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBlackBars bars;
    ASSERT_TRUE(finder.Find(c.file, c.start, c.end, bars)) << finder.LastError();
    EXPECT_EQ(bars.Found, c.found);
    const TPictureArea& p = bars.Picture;
    EXPECT_EQ(p, c.picture);
    EXPECT_EQ(bars.FrameWidth, c.width);
    EXPECT_EQ(bars.FrameHeight, c.height);
    // Pictures spread over the section, black ones left out.
    EXPECT_EQ(bars.PicturesLooked, c.looked);
  }
}

TEST_F(BlackBarFinder, AFileItCannotLookAtIsReportedWithItsName) {
  TBlackBarFinder finder;
  TBlackBars bars;
  const std::string missing = vmtest::ScratchDir("bars-missing") + "gone.mp4";
  EXPECT_FALSE(finder.Find(missing, 0, 0, bars));
  EXPECT_NE(finder.LastError().find("Cannot read \"" + missing + "\""), std::string::npos)
      << finder.LastError();
  EXPECT_FALSE(finder.Find(AudioOnlyClip(), 0, 0, bars));
  EXPECT_EQ(finder.LastError(), "\"" + AudioOnlyClip() + "\" has no video.");
  EXPECT_FALSE(bars.Found);
}
