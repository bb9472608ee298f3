/*
 * Checks how a description entry becomes a place in the program folder. UpdateFolder turns a
 * folder line into a relative folder, UpdateFileName takes the name from the address, and
 * UpdateTarget joins both below the program folder while refusing links that lead out.
 * PrepareUpdateTarget then creates the missing folders, checking for links again.
 */
#include "service/update/update_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

TEST(UpdateTarget, FolderLinesStayBelowTheProgramFolder) {
  struct Case {
    const char* line;
    const char* folder;  // nullptr: refused
  };
  // The first eight characters of a line are not part of the folder, so "abc" and the bare eight
  // both give the program folder itself. Backslashes become slashes and a trailing slash is added.
  // "." is dropped, but any "..", a drive letter or a double backslash is refused, even where
  // "a\..\b" would stay inside. Forward slashes are read too, and "/etc/" becomes the relative
  // "etc/".
  for (const Case& c : {Case{"12345678", ""}, Case{"12345678\\", ""}, Case{"abc", ""},
                        Case{"12345678\\LibAV\\", "LibAV/"}, Case{"12345678data\\skins", "data/skins/"},
                        Case{"12345678\\.\\data\\", "data/"}, Case{"12345678\\..\\..\\", nullptr},
                        Case{"12345678a\\..\\b", nullptr}, Case{"12345678C:\\Windows\\", nullptr},
                        Case{"12345678\\\\server\\share\\", nullptr}, Case{"12345678/etc/", "etc/"}}) {
    const std::optional<std::string> folder = vm::UpdateFolder(c.line);
    if (c.folder) {
      EXPECT_EQ(folder.value_or("(refused)"), c.folder) << c.line;
    } else {
      EXPECT_FALSE(folder) << c.line;
    }
  }
}

TEST(UpdateTarget, FileNameIsTheAddressAfterItsLastSlash) {
  EXPECT_EQ(vm::UpdateFileName("https://h/update/vidmoor/format.dat"), "format.dat");
  // An address that ends in a slash, that names "..", or that hides ".." behind backslashes gives
  // an empty name.
  EXPECT_EQ(vm::UpdateFileName("https://h/update/"), "");
  EXPECT_EQ(vm::UpdateFileName("https://h/.."), "");
  EXPECT_EQ(vm::UpdateFileName("https://h/a\\..\\b"), "");
}

TEST(UpdateTarget, SymbolicLinksThatLeadOutAreRefused) {
  const std::string dir = vmtest::ScratchDir("update-target");
  const std::string program = dir + "program/";
  fs::create_directories(program + "inside");
  fs::create_directories(dir + "elsewhere");
  fs::create_directory_symlink(dir + "elsewhere", program + "out");
  fs::create_directory_symlink(program + "inside", program + "in");
  std::ofstream(dir + "elsewhere/victim") << "x";
  fs::create_symlink(dir + "elsewhere/victim", program + "victim");

  // A folder link leading out is refused whether the path ends at it or goes on below it into
  // folders that do not exist yet.
  EXPECT_FALSE(vm::UpdateTarget(program, {"https://h/a.bin", "12345678\\out\\"}));
  EXPECT_FALSE(vm::UpdateTarget(program, {"https://h/a.bin", "12345678\\out\\new\\deeper\\"}));
  // A file name that is a link leading out is refused as well.
  EXPECT_FALSE(vm::UpdateTarget(program, {"https://h/victim", "12345678"}));
  // A folder link that stays inside is accepted, and the path keeps the link's name.
  EXPECT_EQ(vm::UpdateTarget(program, {"https://h/a.bin", "12345678\\in\\"}).value_or(""),
            program + "in/a.bin");
  const std::string fresh =
      vm::UpdateTarget(program, {"https://h/a.bin", "12345678\\new\\sub\\"}).value_or("");
  EXPECT_EQ(fresh, program + "new/sub/a.bin");
  EXPECT_TRUE(vm::PrepareUpdateTarget(program, fresh));
  EXPECT_TRUE(fs::is_directory(program + "new/sub"));

  // A link slipped in after the check is caught when the folders are made.
  const std::string later = vm::UpdateTarget(program, {"https://h/a.bin", "12345678\\late\\"}).value_or("");
  ASSERT_FALSE(later.empty());
  fs::create_directory_symlink(dir + "elsewhere", program + "late");
  EXPECT_FALSE(vm::PrepareUpdateTarget(program, later));
}

}  // namespace
