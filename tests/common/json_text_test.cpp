#include "common/json_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/decimal_comma_locale.h"

using namespace vm;

TEST(JsonText, StringsAreEscapedAndNamesKeepEveryByte) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
      {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
      {std::string("nul\0bell\x07", 9), "\"nul\\u0000bell\\u0007\""},
      {"Süd €", "\"Süd €\""},                            // UTF-8 stays as it is
      {"bad\xff\xfe.avi", "\"bad\\udcff\\udcfe.avi\""},  // not UTF-8: one lone surrogate per byte
      {"\xc3", "\"\\udcc3\""},                           // a sequence cut short
      {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},     // an encoded surrogate is not UTF-8 either
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(JsonText, ObjectsAndNumbersIgnoreTheLocale) {
  vmtest::TDecimalCommaLocale locale;
  VM_SKIP_WITHOUT_DECIMAL_COMMA(locale);
  const std::string json = TJsonObject()
                               .Add("rate", 29.97)
                               .Add("count", 3)
                               .Add("big", std::int64_t{1} << 40)
                               .Add("ok", true)
                               .AddNull("none")
                               .Add("nan", std::nan(""))
                               .AddJson("list", JsonArray({"1", "{}"}))
                               .Text();
  // 1 << 40 must appear in full as 1099511627776, not in exponent form. AddJson inserts its text
  // as it is, so "1" and "{}" become a number and an object, not strings.
  EXPECT_EQ(json,
            R"({"rate":29.97,"count":3,"big":1099511627776,"ok":true,"none":null,"nan":null,"list":[1,{}]})");
  EXPECT_EQ(TJsonObject().Text(), "{}");
}
