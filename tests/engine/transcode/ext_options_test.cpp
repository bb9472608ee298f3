/*
 * Checks two things about the free-text extra options: how the text is split into name and value
 * pairs, and which numbered pass each option name is applied in.
 */
#include "engine/transcode/ext_options.h"

#include <gtest/gtest.h>

using namespace vm;

// Four line breaks are accepted: the literal <CRLF> marker, \r\n, a bare \r and a bare \n. Blank
// lines are dropped and leading spaces are trimmed. Names come out in lower case, so "VB" becomes
// "vb". A name without '=' gets an empty value. Only the first '=' splits, so "metadata=title=a=b"
// keeps "title=a=b" as its value.
TEST(ExtOptions, LinesOfAnyFormAndCrlfMarkersSeparateOptions) {
  const auto pairs = ParseExtOptions("  VB=800000<CRLF>an\r\ns=320x240\rmetadata=title=a=b\n\n");
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0], TOptionPair("vb", "800000"));
  EXPECT_EQ(pairs[1], TOptionPair("an", ""));
  EXPECT_EQ(pairs[2], TOptionPair("s", "320x240"));
  EXPECT_EQ(pairs[3], TOptionPair("metadata", "title=a=b"));
}

// Pins one option name to each pass number from 0 to 5, so a name that moves to another pass fails
// here.
TEST(ExtOptions, PassesOrderCodecsBeforePresetsAndCropBeforeSize) {
  EXPECT_EQ(ExtOptionPass("newaudio"), 0);
  EXPECT_EQ(ExtOptionPass("vpre"), 1);
  EXPECT_EQ(ExtOptionPass("acodec"), 2);
  EXPECT_EQ(ExtOptionPass("s"), 3);
  EXPECT_EQ(ExtOptionPass("vfilters"), 4);
  EXPECT_EQ(ExtOptionPass("croptop"), 5);
}
