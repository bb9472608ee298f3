/*
 * Checks TUpdateStage, which prepares files for a program folder. Add reserves a place for a file
 * under a relative folder and returns its index, or -1. Write and Close fill that place, and
 * Install moves every file into place together, putting back what it replaced if any one fails.
 * Staged files sit in a folder whose name starts with ".update-" inside the program folder until
 * the stage is destroyed.
 */
#include "service/update/update_stage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_paths.h"
#include "update_test_support.h"

namespace {

namespace fs = std::filesystem;

bool Stage(vm::TUpdateStage& stage, const std::string& folder, const std::string& name,
           const std::string& text) {
  const int i = stage.Add(folder, name);
  // Stops at the first step that fails, so a refused Add never reaches Write.
  return i >= 0 && stage.Write(i, text.data(), text.size()) && stage.Close(i);
}

TEST(UpdateStage, AFailingRenamePutsBackEveryFileAlreadyInPlace) {
  const std::string dir = vmtest::ScratchDir("update-stage") + "program/";
  fs::create_directories(dir + "sub");
  std::ofstream(dir + "a.txt") << "old a";
  fs::permissions(dir + "a.txt", fs::perms::owner_all);  // a program keeps its permissions
  {
    vm::TUpdateStage stage(dir);
    ASSERT_TRUE(stage.Ready());
    ASSERT_TRUE(Stage(stage, "", "a.txt", "new a"));
    ASSERT_TRUE(Stage(stage, "new/deeper/", "c.txt", "new c"));
    ASSERT_TRUE(Stage(stage, "sub/", "b.txt", "new b"));
    // A link slipped in where the last file goes, after its download began.
    fs::create_symlink(dir + "../elsewhere", dir + "sub/b.txt");
    const auto state = [&] {
      auto all = vmtest::FolderState(dir);
      for (auto it = all.begin(); it != all.end();)
        it = it->first.rfind(".update-", 0) == 0 ? all.erase(it) : std::next(it);
      return all;
    };
    const auto before = state();
    // The earlier renames are undone when the link is reached: a.txt holds its old content again
    // and the new folders are gone.
    EXPECT_FALSE(stage.Install());
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(fs::exists(dir + "new"));
  }
  EXPECT_EQ(vmtest::ReadWhole(dir + "a.txt"), "old a");
  // Nothing was written through the link to its target.
  EXPECT_FALSE(fs::exists(dir + "../elsewhere"));
  // Once the stage is destroyed, no entry starting with ".update-" is left in the program folder.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string().rfind(".update-", 0), 0u) << "the staging folder stays";

  fs::remove(dir + "sub/b.txt");
  vm::TUpdateStage stage(dir);
  ASSERT_TRUE(Stage(stage, "", "a.txt", "new a"));
  ASSERT_TRUE(Stage(stage, "new/deeper/", "c.txt", "new c"));
  ASSERT_TRUE(stage.Install());
  EXPECT_EQ(vmtest::ReadWhole(dir + "a.txt"), "new a");
  EXPECT_EQ(vmtest::ReadWhole(dir + "new/deeper/c.txt"), "new c");
  // The new a.txt has the permission bits of the file it replaced.
  EXPECT_EQ(fs::status(dir + "a.txt").permissions() & fs::perms::all, fs::perms::owner_all);
  // Targets lists the installed paths in the order they were added.
  EXPECT_EQ(stage.Targets(), (std::vector<std::string>{dir + "a.txt", dir + "new/deeper/c.txt"}));
}

TEST(UpdateStage, NoLinkIsFollowedOnTheWayOrAtTheEnd) {
  const std::string dir = vmtest::ScratchDir("update-stage-links") + "program/";
  fs::create_directories(dir + "inside");
  fs::create_directories(dir + "../outside");
  fs::create_directory_symlink(dir + "../outside", dir + "LibAV");
  fs::create_directory_symlink(dir + "inside", dir + "in");
  fs::create_symlink(dir + "../outside/gone.so", dir + "inside/gone.so");  // dangling
  vm::TUpdateStage stage(dir);
  // Refused: a folder link leading out, a folder link that stays inside, a file name that is a
  // dangling link, and a name that is an existing folder. Only a plain name in a plain folder is
  // accepted.
  EXPECT_EQ(stage.Add("LibAV/", "libx.so"), -1);
  EXPECT_EQ(stage.Add("in/", "a.bin"), -1);
  EXPECT_EQ(stage.Add("inside/", "gone.so"), -1);
  EXPECT_EQ(stage.Add("", "inside"), -1);  // a folder is no file
  EXPECT_GE(stage.Add("inside/", "a.bin"), 0);
}

}  // namespace
