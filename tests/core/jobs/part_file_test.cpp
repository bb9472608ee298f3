// Temporary output names: what they are, how an output gets its final name, and what the
// kept list's noted files let the next start remove.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/jobs/output_name.h"
#include "core/jobs/part_file.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream is closed when the statement ends, so the file exists with its text before
// the next line runs; an existing file is overwritten.
void Touch(const std::string& file, const std::string& text = "x") {
  std::ofstream(file) << text;
}

// Returns the whole file as one string; a missing file gives an empty string because the stream
// reads nothing.
std::string Read(const std::string& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary name keeps the directory and puts a dot before and ".part" after the final file
// name, so "song.mp3" becomes ".song.mp3.part"; a name that already starts with a dot gets a
// second one.
TEST(PartFileTest, TemporaryNamesAreHiddenBesideTheFinalOne) {
  struct Case {
    std::string finalName, partName;
  };
  const Case cases[] = {
      {"/videos/long_(new).mp4", "/videos/.long_(new).mp4.part"},
      {"out/a b.c.avi", "out/.a b.c.avi.part"},
      {"song.mp3", ".song.mp3.part"},
      {"/v/.hidden.mp4", "/v/..hidden.mp4.part"},
  };
  // FinishedFileName undoes PartFileName, and ShownFileName gives the final name whether it is
  // given the temporary name or the final name itself.
  for (const Case& c : cases) {
    EXPECT_EQ(vm::PartFileName(c.finalName), c.partName);
    EXPECT_EQ(vm::FinishedFileName(c.partName), c.finalName);
    EXPECT_EQ(vm::ShownFileName(c.partName), c.finalName);
    EXPECT_EQ(vm::ShownFileName(c.finalName), c.finalName);
  }
  // Names that are no temporary outputs.
  for (const char* name :
       {"/videos/long.mp4", "/videos/long.mp4.part", "/videos/.part", "/v.x/.part", ".part"})
    EXPECT_EQ(vm::FinishedFileName(name), "") << name;
}

// "clip_(new).mp4" is taken only by its temporary file and "clip_(new_1).mp4" by a finished file,
// so the next free name is "_2".
TEST(PartFileTest, AFinalNameBeingWrittenIsNotChosenAgain) {
  const std::string dir = vmtest::ScratchDir("part_file_unique");
  Touch(dir + ".clip_(new).mp4.part");
  Touch(dir + "clip_(new_1).mp4");
  EXPECT_EQ(vm::UniqueOutputName(dir, "clip", ".mp4"), dir + "clip_(new_2).mp4");
}

TEST(PartFileTest, ACheckedOutputTakesItsNameButNeverReplacesAFile) {
  const std::string dir = vmtest::ScratchDir("part_file_keep");
  const std::string part = dir + ".a_(new).mp4.part";
  Touch(part, "converted");
  // An empty string means the temporary output was renamed to its final name.
  EXPECT_EQ(vm::KeepPartFile(part), "");
  EXPECT_EQ(Read(dir + "a_(new).mp4"), "converted");
  EXPECT_FALSE(fs::exists(part));

  // A file that took the name meanwhile stays; the temporary output goes.
  const std::string other = dir + ".b_(new).mp4.part";
  Touch(dir + "b_(new).mp4", "the user's");
  Touch(other, "converted");
  // When the final name is already taken, the returned message names that file and the temporary
  // output is deleted rather than renamed.
  const std::string failure = vm::KeepPartFile(other);
  EXPECT_NE(failure.find("b_(new).mp4"), std::string::npos) << failure;
  EXPECT_EQ(Read(dir + "b_(new).mp4"), "the user's");
  EXPECT_FALSE(fs::exists(other));
}

// Each file is noted on the entry; the removal deletes noted temporary outputs and merge files in
// the given merge folder, but never finished outputs or other files that happen to be noted.
TEST(PartFileTest, OnlyNotedTemporaryAndMergeFilesAreRemoved) {
  const std::string dir = vmtest::ScratchDir("part_file_noted");
  fs::create_directories(dir + "Merge");
  fs::create_directories(dir + "out");
  struct Case {
    std::string file;
    bool removed;
  };
  const Case cases[] = {
      {dir + "out/.a_(new).mp4.part", true},
      {dir + "Merge/Merge_Temp_(new).mp4", true},
      {dir + "Merge/.Merge_Temp_(new_1).mp4.part", true},
      {dir + "Merge/Merge_Silence_(new).wav", true},
      {dir + "out/a_(new).mp4", false},  // a finished output, however it came on the list
      {dir + "List.dat", false},
  };
  vm::TTree entry;
  for (const Case& c : cases) {
    Touch(c.file);
    vm::NotePartFile(entry, c.file);
  }
  // Removal goes by the entry's list, not by scanning the folder, so this unnoted temporary file
  // is left alone.
  Touch(dir + "out/.b_(new).mp4.part");  // not noted: someone else's
  vm::RemoveNotedFiles(entry, dir + "Merge/");
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.file), !c.removed) << c.file;
  EXPECT_TRUE(fs::exists(dir + "out/.b_(new).mp4.part"));
  // Once removed, the entry's list of noted files is cleared.
  EXPECT_EQ(entry.PartFiles, "");
}

}  // namespace
