#include "service/update/update_description.h"

#include <gtest/gtest.h>

namespace {

using vm::ReadUpdateDescription;
using vm::TUpdateOffer;
using TKind = vm::TUpdateOffer::TKind;

TEST(UpdateDescription, VersionsAreDecimalNumbers) {
  struct Case {
    const char* text;
    double value;
  };
  for (const Case& c : {Case{"2.0", 2.0}, Case{"2.01", 2.01}, Case{" 2.5\r", 2.5}, Case{"3", 3.0},
                        Case{"2,5", 0}, Case{"v2", 0}, Case{"", 0}, Case{"nan", 0}, Case{"2.0.1", 0}})
    EXPECT_EQ(vm::ReadVersion(c.text), c.value) << c.text;
}

TEST(UpdateDescription, OnlyANewerVersionIsOffered) {
  const std::string tail = "\nNew!\n<download>\nhttps://h/a.bin\n12345678\n<end>\n";
  struct Case {
    const char* first;
    TKind kind;
  };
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
  EXPECT_TRUE(offer.Files.empty());
}

TEST(UpdateDescription, FileListEndsAtEndMarkOrAtTheEndOfTheText) {
  const TUpdateOffer withEnd = ReadUpdateDescription(
      "2.1\nTwo lines\nof news\n<download>\nhttps://h/a.bin\n12345678\\\nhttps://h/b.dat\nXXXXXXXX\\data\\\n"
      "<end>\nhttps://h/ignored\n12345678\n",
      "2.0");
  ASSERT_EQ(withEnd.Kind, TKind::Files);
  EXPECT_EQ(withEnd.Message, "Two lines\nof news\n");
  ASSERT_EQ(withEnd.Files.size(), 2u);
  EXPECT_EQ(withEnd.Files[1].Address, "https://h/b.dat");
  EXPECT_EQ(withEnd.Files[1].FolderLine, "XXXXXXXX\\data\\");

  const TUpdateOffer noEnd = ReadUpdateDescription(
      "2.1\nm\n<download>\nhttps://h/a.bin\n12345678\nhttps://h/b.bin\n12345678", "2.0");
  ASSERT_EQ(noEnd.Kind, TKind::Files);
  ASSERT_EQ(noEnd.Files.size(), 2u);
  EXPECT_EQ(noEnd.Files[1].Address, "https://h/b.bin");
  EXPECT_EQ(noEnd.Files[1].FolderLine, "12345678");
}

TEST(UpdateDescription, WhatCannotBeReadIsTold) {
  EXPECT_EQ(ReadUpdateDescription("2.1\nNothing to fetch today\n", "2.0").Kind, TKind::NoDownload);
  struct Case {
    const char* text;
    const char* why;
  };
  for (const Case& c :
       {Case{"2.1\nm\n<download>\n", "no files"},
        Case{"2.1\nm\n<download>\nhttps://h/a\n12345678\n\nhttps://h/b\n12345678\n", "blank line"},
        Case{"2.1\nm<link>\n<download>\n", "empty link"}})
    EXPECT_EQ(ReadUpdateDescription(c.text, "2.0").Kind, TKind::Malformed) << c.why;
}

}  // namespace
