/*
 * Tests where UserDirs puts settings and output. A writable program folder keeps everything inside
 * it. A read-only one marks the program as installed and follows HOME, the XDG variables and
 * ~/.config/user-dirs.dirs. The settings folder is created with mode 0700.
 */
#include "common/user_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scoped_environment.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

TEST(UserDirs, AWritableProgramFolderKeepsEverythingBesideThePrograms) {
  const std::string dir = vmtest::ScratchDir("user-dirs-portable");
  const vm::TUserDirs dirs = vm::UserDirs(dir);
  EXPECT_FALSE(dirs.Installed);
  EXPECT_EQ(dirs.Settings, dir);
  // Output and Snapshot carry no trailing slash, while Settings and Merge end in one.
  EXPECT_EQ(dirs.Output, dir + "Output");
  EXPECT_EQ(dirs.Snapshot, dir + "Snapshot");
  EXPECT_EQ(dirs.Merge, dir + "Merge/");
}

TEST(UserDirs, AReadOnlyProgramFolderUsesTheXdgFolders) {
  const std::string scratch = vmtest::ScratchDir("user-dirs-installed");
  const std::string program = scratch + "usr-lib-vidmoor/";
  fs::create_directories(program);
  ::chmod(program.c_str(), 0555);
  const std::string home = scratch + "home";
  fs::create_directories(home + "/.config");
  // The videos entry points at $HOME/Filme, which the defaults case expects. The pictures entry of
  // only "$HOME/" counts as turned off, so snapshots fall back to $HOME/Pictures.
  std::ofstream(home + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                  << "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n"
                                                  << "XDG_PICTURES_DIR=\"$HOME/\"\n";  // turned off
  struct Case {
    const char* name;
    std::string configHome, cacheHome, videos;
    std::string settings, output, snapshot, merge;
  } cases[] = {
      {"defaults", "", "", "", home + "/.config/vidmoor/", home + "/Filme/Vidmoor",
       home + "/Pictures/Vidmoor", home + "/.cache/vidmoor/"},
      {"variables", scratch + "cfg", scratch + "cache", scratch + "vids", scratch + "cfg/vidmoor/",
       scratch + "vids/Vidmoor", home + "/Pictures/Vidmoor", scratch + "cache/vidmoor/"},
      {"relative ones do not count", "cfg", "cache", "vids", home + "/.config/vidmoor/",
       home + "/Filme/Vidmoor", home + "/Pictures/Vidmoor", home + "/.cache/vidmoor/"},
  };
  for (const Case& c : cases) {
    vmtest::TScopedEnvironment env;
    env.Set("HOME", home);
    // The defaults case passes empty values and the last case relative paths. Both lead to the
    // same folders under HOME, with videos taken from user-dirs.dirs.
    env.Set("XDG_CONFIG_HOME", c.configHome);
    env.Set("XDG_CACHE_HOME", c.cacheHome);
    env.Set("XDG_VIDEOS_DIR", c.videos);
    // Pictures are never given through the environment here, so Snapshot is HOME/Pictures/Vidmoor
    // in every case.
    env.Set("XDG_PICTURES_DIR", "");
    const vm::TUserDirs dirs = vm::UserDirs(program);
    EXPECT_TRUE(dirs.Installed) << c.name;
    EXPECT_EQ(dirs.Settings, c.settings) << c.name;
    EXPECT_EQ(dirs.Output, c.output) << c.name;
    EXPECT_EQ(dirs.Snapshot, c.snapshot) << c.name;
    EXPECT_EQ(dirs.Merge, c.merge) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat(dirs.Settings.c_str(), &st), 0) << c.name;  // made, and private
    // Only the permission bits are compared: UserDirs must create Settings itself, readable by its
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
  }
  ::chmod(program.c_str(), 0755);  // the scratch folder can go again
}

}  // namespace
