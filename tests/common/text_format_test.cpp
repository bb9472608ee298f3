/*
 * Tests the text helpers for times, sizes and decimal numbers. FormatTime gives
 * hours:minutes:seconds.milliseconds, and FormatSize steps from Byte to KB, MB and GB with two
 * decimals. FormatGeneral prints up to 15 significant digits with a point, or an E exponent for
 * very large or small values. TextToFloat and LeadingDecimal read numbers with a point whatever
 * the locale.
 */
#include "common/text_format.h"

#include <gtest/gtest.h>

#include "support/decimal_comma_locale.h"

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
  // For example, (3600 + 62) s plus 5000 µs is 1 h, 1 min, 2 s and 5 ms, which gives 01:01:02.005.
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.us), c.text) << c.us;
}

TEST(TextFormat, SizeTexts) {
  EXPECT_EQ(FormatSize(0), "0 Byte");
  // A unit is used up to and including 1024 of itself: 1024 stays in bytes, and 1536 / 1024 gives
  // 1.50 KB.
  EXPECT_EQ(FormatSize(1024), "1024 Byte");
  EXPECT_EQ(FormatSize(1536), "1.50 KB");
  EXPECT_EQ(FormatSize(1048576), "1024.00 KB");
  EXPECT_EQ(FormatSize(5 * 1048576 + 1), "5.00 MB");
  EXPECT_EQ(FormatSize(3LL * 1073741824 + 1), "3.00 GB");
}

TEST(TextFormat, GeneralDecimalForm) {
  EXPECT_EQ(FormatGeneral(29.97), "29.97");
  // 176 / 144 is 1.2222…, cut to 15 significant digits: a 1 followed by fourteen 2s.
  EXPECT_EQ(FormatGeneral(176.0 / 144.0), "1.22222222222222");
  EXPECT_EQ(FormatGeneral(15), "15");
  EXPECT_EQ(FormatGeneral(12.2), "12.2");
  EXPECT_EQ(FormatGeneral(0), "0");
  EXPECT_EQ(FormatGeneral(-0.5), "-0.5");
  EXPECT_EQ(FormatGeneral(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(FormatGeneral(30000.0 / 1001), "29.97002997003");  // 15 digits, trailing zeros dropped
  EXPECT_EQ(FormatGeneral(123456789012345.0), "123456789012345");
  // Very large and very small values switch to an E exponent with no plus sign and no leading
  // zeros.
  EXPECT_EQ(FormatGeneral(1e20), "1E20");
  EXPECT_EQ(FormatGeneral(0.000001), "1E-6");
}

TEST(TextFormat, DecimalTexts) {
  struct Case {
    const char* text;
    bool whole;    // TextToFloat accepts it
    double value;  // TextToFloat's value, or LeadingDecimal's when not whole
  } cases[] = {
      {"29.97", true, 29.97}, {"+2.5", true, 2.5},   {"-0.5", true, -0.5}, {"1e3", true, 1000},
      {"12x", false, 12},     {"1.5:1", false, 1.5}, {" 7", true, 7},      {"29,97", false, 29},
      {"", false, 0},         {"abc", false, 0},     {"1e999", false, 0},  {"inf", false, 0},
  };
  // v is set to -1 before each call, so a refused text is seen to leave it unchanged.
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(TextToFloat(c.text, v), c.whole) << c.text;
    if (c.whole) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    } else {
      EXPECT_EQ(v, -1) << c.text << ": a refused text leaves the value alone";
      // "1e999" overflows and "inf" is not taken as a number, so their listed value 0 is not
      // checked against LeadingDecimal.
      if (std::string(c.text) != "1e999" && std::string(c.text) != "inf") {
        EXPECT_DOUBLE_EQ(LeadingDecimal(c.text), c.value) << c.text;
      }
    }
  }
  std::size_t used = 9;
  // LeadingDecimal reads the number at the start and reports through used how many characters it
  // took: "16" of "16:9" is 2, and with no number used becomes 0.
  EXPECT_DOUBLE_EQ(LeadingDecimal("16:9", &used), 16);
  EXPECT_EQ(used, 2u);
  LeadingDecimal("x", &used);
  EXPECT_EQ(used, 0u);
}

// Texts for files, profiles and the libraries keep their point for a German user.
TEST(TextFormat, NumbersKeepTheirPointUnderADecimalCommaLocale) {
  vmtest::TDecimalCommaLocale german;
  VM_SKIP_WITHOUT_DECIMAL_COMMA(german);
  EXPECT_EQ(Format("%.1f", 1.5), "1,5");  // the locale is really in force
  EXPECT_EQ(FormatGeneral(29.97), "29.97");
  EXPECT_EQ(FormatGeneral(128), "128");
  EXPECT_EQ(FormatGeneral(176.0 / 144.0), "1.22222222222222");
  EXPECT_EQ(FormatGeneral(0.000001), "1E-6");
  double v = 0;
  EXPECT_TRUE(TextToFloat("29.97", v));
  EXPECT_DOUBLE_EQ(v, 29.97);
  EXPECT_DOUBLE_EQ(LeadingDecimal("1.77777777777778"), 1.77777777777778);
}

TEST(TextFormat, CaseAndTrim) {
  EXPECT_TRUE(SameText("Setup", "sETUP"));
  EXPECT_FALSE(SameText("Setup", "Setup1"));
  EXPECT_EQ(Trim("  a b \t\r"), "a b");
  EXPECT_EQ(LowerCase("VCodec"), "vcodec");
}
