/*
 * Tests TSetupIni, the settings store for a program folder's Setup.ini. Reading a missing file
 * gives fixed defaults, several derived from the folder, and leaves no file behind. Each setter
 * writes its key immediately into its section (Setup, LastClick or ProFiles), as a separate
 * TIniFile reader confirms. Further cases cover text that is not a number, default paths stored by
 * a folder that has since moved being derived again, and a read-only program folder sending the
 * file to the user's config folder.
 */
#include "service/setup_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/ini_file.h"
#include "support/scoped_environment.h"
#include "support/test_paths.h"

namespace {

TEST(SetupIni, MissingFileGivesTheDefaults) {
  const std::string dir = vmtest::ScratchDir("setup-defaults");
  const vm::TSetupIni setup(dir);
  EXPECT_EQ(setup.FileName(), dir + "Setup.ini");
  EXPECT_EQ(setup.OutputDir(), dir + "Output");
  EXPECT_EQ(setup.Snapshot(), dir + "Snapshot");
  EXPECT_EQ(setup.SoundFile(), dir + "Complete.wav");
  EXPECT_EQ(setup.SnapshotCount(), 0);
  EXPECT_EQ(setup.SnapshotFormat(), 0);
  EXPECT_EQ(setup.ThreadMode(), 3);
  EXPECT_TRUE(setup.Sound());
  EXPECT_TRUE(setup.ClipMode());
  EXPECT_TRUE(setup.Update());
  EXPECT_EQ(setup.Autoupdate(), 1);
  EXPECT_EQ(setup.Date(), "2010-02-02");
  EXPECT_EQ(setup.DateCount(), 0);
  EXPECT_EQ(setup.LastClickRoot(), "");
  EXPECT_EQ(setup.LastClickSubitem(), -1);
  EXPECT_EQ(setup.DefaultProfile(), 0);
  // Every recent place from 1 to kRecentCount starts empty, shown as -1.
  for (int place = 1; place <= vm::TSetupIni::kRecentCount; ++place) EXPECT_EQ(setup.Recent(place), -1);
  // Reading alone must not create the file, so a first start leaves the folder untouched until
  // something is set.
  EXPECT_FALSE(std::ifstream(setup.FileName()).good()) << "reading must not create the file";
}

TEST(SetupIni, EachWriteLandsInItsSectionAtOnce) {
  const std::string dir = vmtest::ScratchDir("setup-writes");
  const vm::TSetupIni setup(dir);
  ASSERT_TRUE(setup.SetOutputDir("/videos/out"));
  ASSERT_TRUE(setup.SetThreadMode(5));
  ASSERT_TRUE(setup.SetClipMode(false));
  ASSERT_TRUE(setup.SetDate("2026-12-16"));
  ASSERT_TRUE(setup.SetLastClickRoot("Category3"));
  ASSERT_TRUE(setup.SetLastClickSubitem(4));
  ASSERT_TRUE(setup.SetDefaultProfile(12));
  ASSERT_TRUE(setup.SetRecent(10, 7));
  // Place 10 is accepted and place 11 refused; an out-of-range write returns false.
  EXPECT_FALSE(setup.SetRecent(11, 7));

  // Another reader sees every value with its type's text form.
  const vm::TIniFile file(dir + "Setup.ini");
  EXPECT_EQ(file.ReadString("Setup", "OutputDir", ""), "/videos/out");
  EXPECT_EQ(file.ReadString("Setup", "ThreadMode", ""), "5");
  EXPECT_EQ(file.ReadString("Setup", "ClipMode", ""), "0");
  EXPECT_EQ(file.ReadString("Setup", "Date", ""), "2026-12-16");
  EXPECT_EQ(file.ReadString("LastClick", "Root", ""), "Category3");
  EXPECT_EQ(file.ReadString("LastClick", "Subitem", ""), "4");
  EXPECT_EQ(file.ReadString("ProFiles", "Default", ""), "12");
  EXPECT_EQ(file.ReadString("ProFiles", "Recent_10", ""), "7");
}

TEST(SetupIni, TextThatIsNoNumberReadsAsTheDefault) {
  const std::string dir = vmtest::ScratchDir("setup-bad");
  // ThreadMode and Update hold words instead of numbers. Sound holds 2, which is a number but
  // neither 0 nor 1.
  std::ofstream(dir + "Setup.ini") << "[Setup]\nThreadMode=fast\nSound=2\nUpdate=yes\nClipMode=0\n"
                                      "[ProFiles]\nRecent_1=x\n";
  const vm::TSetupIni setup(dir);
  EXPECT_EQ(setup.ThreadMode(), 3);
  EXPECT_TRUE(setup.Sound()) << "any non-zero number is on";
  EXPECT_TRUE(setup.Update()) << "not a number: the default";
  EXPECT_FALSE(setup.ClipMode());
  // An unreadable recent entry reads as empty, -1, like a missing one.
  EXPECT_EQ(setup.Recent(1), -1);
}

}  // namespace

namespace {

// A program folder moved elsewhere: its stored defaults point into the old place.
TEST(SetupIni, DefaultsOfAMovedProgramFolderAreDerivedAgain) {
  const std::string dir = vmtest::ScratchDir("setup-moved");
  // A folder that does not exist, standing for where the program was installed before it moved.
  const std::string gone = "/nonexistent-old-place/Vidmoor/";
  // This subfolder really exists, so the case with it shows that existence alone does not decide
  // the outcome.
  std::filesystem::create_directories(dir + "Pictures");
  const vm::TSetupIni setup(dir);
  struct Case {
    std::string stored;
    // Member pointers let one loop write and read back each setting.
    std::string (vm::TSetupIni::*read)() const;
    bool (vm::TSetupIni::*write)(const std::string&) const;
    std::string expected;
  };
  // A stored path ending in a default name (Snapshot, with or without a trailing slash,
  // Complete.wav or Output) under another folder reads as the default for dir. Any other name is
  // kept as stored.
  const Case cases[] = {
      {gone + "Snapshot", &vm::TSetupIni::Snapshot, &vm::TSetupIni::SetSnapshot, dir + "Snapshot"},
      {gone + "Snapshot/", &vm::TSetupIni::Snapshot, &vm::TSetupIni::SetSnapshot, dir + "Snapshot"},
      {gone + "Complete.wav", &vm::TSetupIni::SoundFile, &vm::TSetupIni::SetSoundFile, dir + "Complete.wav"},
      {gone + "Output", &vm::TSetupIni::OutputDir, &vm::TSetupIni::SetOutputDir, dir + "Output"},
      // The user's own choices stay, gone or not.
      {gone + "My Shots", &vm::TSetupIni::Snapshot, &vm::TSetupIni::SetSnapshot, gone + "My Shots"},
      {dir + "Pictures", &vm::TSetupIni::Snapshot, &vm::TSetupIni::SetSnapshot, dir + "Pictures"},
      {gone + "ding.wav", &vm::TSetupIni::SoundFile, &vm::TSetupIni::SetSoundFile, gone + "ding.wav"},
  };
  for (const Case& c : cases) {
    // Writing through the setter stores the exact text, so the read shows how the stored value is
    // interpreted.
    ASSERT_TRUE((setup.*c.write)(c.stored));
    EXPECT_EQ((setup.*c.read)(), c.expected) << c.stored;
  }
}

}  // namespace

TEST(SetupIni, AnInstalledProgramKeepsItsSettingsInTheUsersConfigFolder) {
  const std::string scratch = vmtest::ScratchDir("setup-ini-installed");
  const std::string program = scratch + "program/";
  std::filesystem::create_directories(program);
  ::chmod(program.c_str(), 0555);
  // HOME, XDG_CONFIG_HOME and XDG_VIDEOS_DIR point into the scratch folder for this test.
  vmtest::TScopedEnvironment env;
  env.Set("HOME", scratch + "home");
  env.Set("XDG_CONFIG_HOME", scratch + "config");
  env.Set("XDG_VIDEOS_DIR", scratch + "videos");
  // Mode 0555 makes the program folder read-only, which moves the settings file to a subfolder of
  // XDG_CONFIG_HOME and the default output to a subfolder of XDG_VIDEOS_DIR.
  const vm::TSetupIni setup(program);
  EXPECT_EQ(setup.FileName(), scratch + "config/vidmoor/Setup.ini");
  EXPECT_EQ(setup.OutputDir(), scratch + "videos/Vidmoor");
  ASSERT_TRUE(setup.SetOutputDir(scratch + "elsewhere"));
  EXPECT_EQ(vm::TIniFile(scratch + "config/vidmoor/Setup.ini").ReadString("Setup", "OutputDir", ""),
            scratch + "elsewhere");
  // Nothing is written into the read-only program folder.
  EXPECT_FALSE(std::filesystem::exists(program + "Setup.ini"));
  ::chmod(program.c_str(), 0755);
}
