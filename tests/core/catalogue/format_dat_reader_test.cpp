/*
 * Tests the format.dat reader, which finds each value by its line position inside a record. A
 * <Product> wrapper holds <Profile> records. Each record's header carries five quoted values,
 * followed by one element per line in a set order. The tests cover reading every field, optional
 * lines that are empty or missing, error messages that name the line counted from 1, and files
 * with CRLF line ends.
 */
#include "core/catalogue/format_dat_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_paths.h"

namespace {

// One well-formed record with every optional element present.
std::vector<std::string> Record(const std::string& header) {
  // Index 0 is the header, the list elements run from 3 to 11, Width is at 13 and the defaults run
  // from 15 to 27. Later tests replace or erase lines by these indexes.
  return {header,
          "<Name>Test 3GP</Name>",
          "<Lists>",
          "<Description>A test profile</Description>",
          "<SizeList>176*144,320*240</SizeList>",
          "<FrameRateList>15 fps,29.97 fps</FrameRateList>",
          "<VideoBitrateList>128 kbps</VideoBitrateList>",
          "<AudioBitrateList>12.2 kbps</AudioBitrateList>",
          "<SampleRateList>8000 Hz</SampleRateList>",
          "<ChannelsList>1 Channel Mono</ChannelsList>",
          "<AudioEnclist>aac</AudioEnclist>",
          "<VideoEnclist>h263,mpeg4</VideoEnclist>",
          "</Lists>",
          "<Width>176</Width>",
          "<Defaults>",
          "<Height>144</Height>",
          "<Video_Bitrate>128000</Video_Bitrate>",
          "<Frame_Rate>29970</Frame_Rate>",
          "<Sample_Rate>8000</Sample_Rate>",
          "<Audio_Bitrate>12200</Audio_Bitrate>",
          "<Channels>1</Channels>",
          "<Interpolation>1</Interpolation>",
          "<ResizeStyle>2</ResizeStyle>",
          "<Zoom>3</Zoom>",
          "<AudioEncoder>aac</AudioEncoder>",
          "<VideoEncoder>h263</VideoEncoder>",
          "<Norm>2</Norm>",
          "<Formate>4</Formate>",
          "</Defaults>",
          "</Profile>"};
}

// The five quoted values are the number, the extension, a FourCC with a trailing space, the icon
// name and the category.
const char* kHeader = R"(<Profile No="7" Extension=".3gp" FourCC="PS3 " IconName="ICON3GP" categoryid="2">)";

std::vector<std::string> File(std::vector<std::vector<std::string>> records) {
  std::vector<std::string> lines{"<Product>"};
  for (auto& r : records) lines.insert(lines.end(), r.begin(), r.end());
  lines.push_back("</Product>");
  return lines;
}

TEST(FormatDatReader, ReadsEveryFieldByPosition) {
  std::vector<vm::TFormat> profiles;
  std::string error;
  ASSERT_TRUE(vm::ParseFormatDat(File({Record(kHeader)}), profiles, error)) << error;
  ASSERT_EQ(profiles.size(), 1u);
  const vm::TFormat& f = profiles[0];
  EXPECT_EQ(f.ProfileNo, 7);
  EXPECT_EQ(f.Extension, ".3gp");
  EXPECT_EQ(f.FourCC, "PS3 ");
  EXPECT_EQ(f.IconName, "ICON3GP");
  EXPECT_EQ(f.categoryid, 2);
  EXPECT_EQ(f.Name, "Test 3GP");
  EXPECT_EQ(f.Description, "A test profile");
  EXPECT_EQ(f.FrameRateList, "15 fps,29.97 fps");
  EXPECT_EQ(f.ChannelsList, "1 Channel Mono");
  EXPECT_EQ(f.AudioEnclist, "aac");
  EXPECT_EQ(f.VideoEnclist, "h263,mpeg4");
  EXPECT_EQ(f.Width, 176);
  EXPECT_EQ(f.Height, 144);
  EXPECT_EQ(f.Video_Bitrate, 128000);
  // Frame_Rate is stored in thousandths, so 29970 becomes 29.97.
  EXPECT_DOUBLE_EQ(f.Frame_Rate, 29.97);
  EXPECT_EQ(f.Sample_Rate, 8000);
  EXPECT_EQ(f.Audio_Bitrate, 12200);
  EXPECT_EQ(f.Channels, 1);
  EXPECT_EQ(f.Interpolation, 1);
  EXPECT_EQ(f.ResizeStyle, 2);
  EXPECT_EQ(f.Zoom, 3);
  EXPECT_EQ(f.AudioEncoder, "aac");
  EXPECT_EQ(f.VideoEncoder, "h263");
  EXPECT_EQ(f.Norm, 2);
  EXPECT_EQ(f.Formate, 4);
}

TEST(FormatDatReader, OptionalElementsMayBeEmptyOrAbsent) {
  auto a = Record(kHeader);
  a[10] = "<AudioEnclist/>";
  a.erase(a.begin() + 11);                  // no VideoEnclist
  // After the erase above, indexes 23 to 26 hold the original AudioEncoder, VideoEncoder, Norm and
  // Formate lines, while Zoom stays.
  a.erase(a.begin() + 23, a.begin() + 27);  // no encoders, Norm or Formate
  auto b = Record(kHeader);
  // Index 24 is the AudioEncoder line.
  b[24] = "<AudioEncoder/>";
  std::vector<vm::TFormat> profiles;
  std::string error;
  ASSERT_TRUE(vm::ParseFormatDat(File({a, b}), profiles, error)) << error;
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].AudioEnclist, "");
  EXPECT_EQ(profiles[0].VideoEnclist, "");
  EXPECT_EQ(profiles[0].AudioEncoder, "");
  EXPECT_EQ(profiles[0].VideoEncoder, "");
  // A missing Norm or Formate reads as 0.
  EXPECT_EQ(profiles[0].Norm, 0);
  EXPECT_EQ(profiles[0].Formate, 0);
  EXPECT_EQ(profiles[0].Zoom, 3);
  // The record after a shortened one is still found by position.
  EXPECT_EQ(profiles[1].AudioEncoder, "");
  EXPECT_EQ(profiles[1].VideoEncoder, "h263");
  EXPECT_EQ(profiles[1].Formate, 4);
}

TEST(FormatDatReader, MalformedFilesNameTheLine) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* message;
  };
  auto badWidth = Record(kHeader);
  badWidth[13] = "<Width>17x6</Width>";
  auto bigRate = Record(kHeader);
  // 2147483648 is one past the largest 32-bit int, so it is refused like text.
  bigRate[17] = "<Frame_Rate>2147483648</Frame_Rate>";
  auto noValue = Record(kHeader);
  noValue[3] = "Description without tags";
  auto fewQuotes = Record(R"(<Profile No="7" Extension=".3gp">)");
  auto badCategory =
      Record(R"(<Profile No="7" Extension=".3gp" FourCC="" IconName="ICON3GP" categoryid="one">)");
  auto truncated = File({Record(kHeader)});
  truncated.resize(20);
  auto noEnd = File({Record(kHeader)});
  noEnd.pop_back();
  const Case cases[] = {
      {"width", File({badWidth}), "format.dat, line 15: \"17x6\" is not an integer (Width)."},
      {"32-bit", File({bigRate}), "format.dat, line 19: \"2147483648\" is not an integer (Frame_Rate)."},
      {"value line", File({noValue}), "format.dat, line 5: a value line (Description) is expected."},
      {"quotes", File({fewQuotes}),
       "format.dat, line 2: a profile header with five quoted values is expected."},
      {"category", File({badCategory}), "format.dat, line 2: \"one\" is not an integer (the category)."},
      {"truncated", truncated,
       "format.dat, line 21: the file ends where Audio_Bitrate is expected, before \"</Product>\"."},
      {"no end", noEnd, "format.dat, line 32: the file ends before \"</Product>\"."},
  };
  for (const Case& c : cases) {
    std::vector<vm::TFormat> profiles;
    std::string error;
    EXPECT_FALSE(vm::ParseFormatDat(c.lines, profiles, error)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
  }
}

TEST(FormatDatReader, ReadsCrLfFilesAndReportsMissingFiles) {
  const std::string dir = vmtest::ScratchDir("format_dat_crlf");
  {
    std::ofstream out(dir + "format.dat", std::ios::binary);
    // Every line is written with a \r\n ending, and the last value, Formate 4, must still read
    // back as a number.
    for (const std::string& line : File({Record(kHeader)})) out << line << "\r\n";
  }
  std::vector<vm::TFormat> profiles;
  std::string error;
  ASSERT_TRUE(vm::ReadFormatDat(dir + "format.dat", profiles, error)) << error;
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].Formate, 4);
  EXPECT_FALSE(vm::ReadFormatDat(dir + "absent.dat", profiles, error));
  // A missing file gives a fixed message that does not mention the path.
  EXPECT_EQ(error, "Can not find required files, please reinstall!");
}

}  // namespace
