/*
 * Checks the media-file lists: the open dialog's thirteen filters and the text each gives for a
 * file dialog (the caption, then its patterns in parentheses), which file names a folder scan
 * takes by their extension, and that a folder scan reads only the folder's own files. The filters
 * are checked by index, so the order of the list is part of what these tests fix.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/list/media_files.h"
#include "support/test_paths.h"

namespace {

TEST(MediaFiles, TwelveFiltersWithAllMediaThenAllFiles) {
  const auto& filters = vm::OpenDialogFilters();
  ASSERT_EQ(filters.size(), 13u);
  EXPECT_EQ(filters[0].Caption, "AVI *.avi;*.avm;*.avs");
  EXPECT_EQ(filters[vm::kAllMediaFilter].Caption, "All Media");
  EXPECT_EQ(filters[9].Caption.rfind("All Audio Media  *.MP3;*.AAC;", 0), 0u);
  // The combined entry at 11 must begin with the patterns of 10 and then those of 9, each followed
  // by a semicolon; rfind(x, 0) == 0 is a starts-with test.
  EXPECT_EQ(filters[11].Patterns.rfind(filters[10].Patterns + ";" + filters[9].Patterns + ";", 0), 0u);
  // Files the libraries read that the old lists do not name.
  const std::string allMedia = vm::QtFilterText(filters[11]);
  for (const char* pattern : {"*.webm", "*.ogv", "*.3g2", "*.mkv", "*.mov", "*.m4a", "*.opus", "*.flac"})
    EXPECT_NE(allMedia.find(std::string(pattern) + " "), std::string::npos) << pattern;
  EXPECT_EQ(vm::QtFilterText(filters[12]), "All files (*)");
  EXPECT_EQ(vm::QtFilterText(filters[3]), "DVD *.vob (*.vob *.VOB)");
  // Each pattern is listed in both cases, lower case first: the caption's *.DAT gives *.dat and
  // *.DAT, and *.mpg gives *.mpg and *.MPG.
  EXPECT_EQ(
      vm::QtFilterText(filters[1]),
      "MPEG *.mpg;*.mpeg;*.m1v;*.mp2;*.DAT (*.mpg *.MPG *.mpeg *.MPEG *.m1v *.M1V *.mp2 *.MP2 *.dat *.DAT)");
}

TEST(MediaFiles, ScannedExtensions) {
  struct Case {
    const char* name;
    bool taken;
  };
  // The test ignores case (c.MP4, x.OPUS), takes a hyphenated extension such as dvr-ms, looks only
  // at the last extension (x.avi.part is refused), and refuses a name that is only a dot and an
  // extension.
  const Case cases[] = {{"a.avi", true},  {"c.MP4", true},        {"x.dvr-ms", true}, {"x.rmvb", true},
                        {"x.ts", true},   {"x.dts", true},        {"b.txt", false},   {"x.a", false},
                        {"x.m", false},   {"noextension", false}, {".avi", false},    {"x.avi.part", false},
                        {"x.webm", true}, {"x.OPUS", true},       {"x.3g2", true},    {"x.ogv", true}};
  for (const Case& c : cases) EXPECT_EQ(vm::IsScannedExtension(c.name), c.taken) << c.name;
}

TEST(MediaFiles, FolderScanIsNotRecursive) {
  const std::string dir = vmtest::ScratchDir("list-folder-scan");
  // The hidden file must be skipped although its extension matches; the names are joined by plain
  // concatenation, so ScratchDir's folder ends in a separator.
  for (const char* name : {"a.avi", "b.txt", "c.MP4", ".hidden.avi"}) std::ofstream(dir + name) << "x";
  // A folder whose name looks like a media file must not be listed, and the file inside it must
  // not be reached.
  std::filesystem::create_directory(dir + "d.avi");
  std::ofstream(dir + "d.avi/inner.avi") << "x";
  EXPECT_EQ(vm::FolderMediaFiles(dir), (std::vector<std::string>{dir + "a.avi", dir + "c.MP4"}));
  // A folder that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(vm::FolderMediaFiles(dir + "missing").empty());
}

}  // namespace
