/*
 * Checks how an update description text is read: the first line's version is compared as a decimal
 * number with the running one, the following lines form the message up to a link or download mark,
 * and a download section lists files as three lines each (address, folder line, size and hash).
 * ReadVersion and ReadFileCheck are tested on their own, and ReadUpdateDescription on whole texts,
 * whose Kind tells which shape was found or why none was.
 */
#include "service/update/update_description.h"

#include <gtest/gtest.h>

namespace {

using vm::ReadUpdateDescription;
using vm::TUpdateOffer;
using TKind = vm::TUpdateOffer::TKind;

// A file's size and hash line, as the signed description carries it.
const std::string kCheck = "5 " + std::string(64, 'a') + "\n";

TEST(UpdateDescription, VersionsAreDecimalNumbers) {
  struct Case {
    const char* text;
    double value;
  };
  // Surrounding spaces and a carriage return are skipped. A comma, a letter prefix, an empty text,
  // "nan" or a second dot all read as 0.
  for (const Case& c : {Case{"2.0", 2.0}, Case{"2.01", 2.01}, Case{" 2.5\r", 2.5}, Case{"3", 3.0},
                        Case{"2,5", 0}, Case{"v2", 0}, Case{"", 0}, Case{"nan", 0}, Case{"2.0.1", 0}})
    EXPECT_EQ(vm::ReadVersion(c.text), c.value) << c.text;
}

TEST(UpdateDescription, OnlyANewerVersionIsOffered) {
  const std::string tail = "\nNew!\n<download>\nhttps://h/a.bin\n12345678\n" + kCheck + "<end>\n";
  struct Case {
    const char* first;
    TKind kind;
  };
  // Versions compare as numbers, not as text: 2.01 is above 2.0 and is offered, and "garbage"
  // reads as 0, so it is never newer.
  for (const Case& c :
       {Case{"2.0", TKind::NotNewer}, Case{"2.01", TKind::Files}, Case{"1.9", TKind::NotNewer},
        Case{"garbage", TKind::NotNewer}, Case{"2.1\r", TKind::Files}})
    EXPECT_EQ(ReadUpdateDescription(c.first + tail, "2.0").Kind, c.kind) << c.first;
}

TEST(UpdateDescription, LinkRunsToTheMessagesLastCharacter) {
  const TUpdateOffer offer = ReadUpdateDescription(
      "2.1\nA new version is out.\n<link>https://vidmoor.example/new\n<download>\n", "2.0");
  EXPECT_EQ(offer.Kind, TKind::Link);
  EXPECT_EQ(offer.Link, "https://vidmoor.example/new");
  EXPECT_EQ(offer.Message, "A new version is out.\n\n");
  // A link offer carries no files, even though a download mark follows the link.
  EXPECT_TRUE(offer.Files.empty());
}

TEST(UpdateDescription, FileListEndsAtEndMarkOrAtTheEndOfTheText) {
  // Each entry is an address, a folder line, then a size and hash line. The folder line keeps its
  // backslashes as written, and the entry after the end mark is never read.
  const TUpdateOffer withEnd =
      ReadUpdateDescription("2.1\nTwo lines\nof news\n<download>\nhttps://h/a.bin\n12345678\\\n" + kCheck +
                                "https://h/b.dat\nXXXXXXXX\\data\\\n12 " + std::string(64, 'f') +
                                "\n<end>\nhttps://h/ignored\n12345678\n",
                            "2.0");
  ASSERT_EQ(withEnd.Kind, TKind::Files);
  EXPECT_EQ(withEnd.Message, "Two lines\nof news\n");
  ASSERT_EQ(withEnd.Files.size(), 2u);
  EXPECT_EQ(withEnd.Files[1].Address, "https://h/b.dat");
  EXPECT_EQ(withEnd.Files[1].FolderLine, "XXXXXXXX\\data\\");
  EXPECT_EQ(withEnd.Files[1].Size, 12u);
  EXPECT_EQ(withEnd.Files[1].Sha256, std::string(64, 'f'));
  EXPECT_EQ(withEnd.Version, "2.1");

  // Without an end mark the list runs to the end of the text, and a folder line may be only the
  // eight characters with nothing after them.
  const TUpdateOffer noEnd = ReadUpdateDescription(
      "2.1\nm\n<download>\nhttps://h/a.bin\n12345678\n" + kCheck + "https://h/b.bin\n12345678\n" + kCheck,
      "2.0");
  ASSERT_EQ(noEnd.Kind, TKind::Files);
  ASSERT_EQ(noEnd.Files.size(), 2u);
  EXPECT_EQ(noEnd.Files[1].Address, "https://h/b.bin");
  EXPECT_EQ(noEnd.Files[1].FolderLine, "12345678");
}

TEST(UpdateDescription, WhatCannotBeReadIsTold) {
  // A text with neither a link nor a download mark is NoDownload, not Malformed.
  EXPECT_EQ(ReadUpdateDescription("2.1\nNothing to fetch today\n", "2.0").Kind, TKind::NoDownload);
  struct Case {
    std::string text;
    const char* why;
  };
  // Each case has its marks but cannot be read: an empty list, a blank line between entries, an
  // entry cut off before its size and hash line, and a link mark with nothing after it on its
  // line.
  for (const Case& c : {Case{"2.1\nm\n<download>\n", "no files"},
                        Case{"2.1\nm\n<download>\nhttps://h/a\n12345678\n5 " + std::string(64, 'a') +
                                 "\n\nhttps://h/b\n12345678\n5 " + std::string(64, 'a') + "\n",
                             "blank line"},
                        Case{"2.1\nm\n<download>\nhttps://h/a\n12345678\n", "no size and hash"},
                        Case{"2.1\nm<link>\n<download>\n", "empty link"}})
    EXPECT_EQ(ReadUpdateDescription(c.text, "2.0").Kind, TKind::Malformed) << c.why;
}

TEST(UpdateDescription, EachFileCarriesItsSizeAndSha256) {
  struct Case {
    std::string line;
    bool ok;
  };
  const std::string hash(64, 'e');
  // The line is a decimal size, one space and exactly 64 lowercase hex digits. A leading space and
  // a trailing carriage return are tolerated. A missing hash, a minus sign, a hash one digit short
  // or long, capitals and a non-digit in the size are all refused.
  for (const Case& c : {Case{"17 " + hash, true}, Case{" 17 " + hash + "\r", true}, Case{"17", false},
                        Case{"-1 " + hash, false}, Case{"17 " + hash.substr(1), false},
                        Case{"17 " + std::string(64, 'E'), false}, Case{"x7 " + hash, false},
                        Case{"17 " + hash + "0", false}}) {
    vm::TUpdateFile file;
    EXPECT_EQ(vm::ReadFileCheck(c.line, file), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(file.Size, 17u);
      EXPECT_EQ(file.Sha256, hash);
    }
  }
}

}  // namespace
