#include "common/text_format.h"

#include <gtest/gtest.h>

using namespace vm;

TEST(TextFormat, TimeTexts) {
  struct Case {
    std::int64_t us;
    const char* text;
  } cases[] = {
      {0, "00:00:00.000"},
      {1'234'567, "00:00:01.234"},
      {(3600LL + 62) * 1'000'000 + 5'000, "01:01:02.005"},
      {100LL * 3600 * 1'000'000, "100:00:00.000"},  // hours are not wrapped
      {kNoTime, "N/A"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.us), c.text) << c.us;
}

TEST(TextFormat, SizeTexts) {
  EXPECT_EQ(FormatSize(0), "0 Byte");
  EXPECT_EQ(FormatSize(1024), "1024 Byte");
  EXPECT_EQ(FormatSize(1536), "1.50 KB");
  EXPECT_EQ(FormatSize(1048576), "1024.00 KB");
  EXPECT_EQ(FormatSize(5 * 1048576 + 1), "5.00 MB");
  EXPECT_EQ(FormatSize(3LL * 1073741824 + 1), "3.00 GB");
}

TEST(TextFormat, GeneralDecimalForm) {
  EXPECT_EQ(FormatGeneral(29.97), "29.97");
  EXPECT_EQ(FormatGeneral(176.0 / 144.0), "1.22222222222222");
  EXPECT_EQ(FormatGeneral(15), "15");
  EXPECT_EQ(FormatGeneral(12.2), "12.2");
  EXPECT_EQ(FormatGeneral(0), "0");
  EXPECT_EQ(FormatGeneral(-0.5), "-0.5");
  EXPECT_EQ(FormatGeneral(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(FormatGeneral(30000.0 / 1001), "29.97002997003");  // 15 digits, trailing zeros dropped
  EXPECT_EQ(FormatGeneral(123456789012345.0), "123456789012345");
  EXPECT_EQ(FormatGeneral(1e20), "1E20");
  EXPECT_EQ(FormatGeneral(0.000001), "1E-6");
}

TEST(TextFormat, CaseAndTrim) {
  EXPECT_TRUE(SameText("Setup", "sETUP"));
  EXPECT_FALSE(SameText("Setup", "Setup1"));
  EXPECT_EQ(Trim("  a b \t\r"), "a b");
  EXPECT_EQ(LowerCase("VCodec"), "vcodec");
}
