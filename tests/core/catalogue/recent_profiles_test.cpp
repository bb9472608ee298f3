/*
 * Tests the recent-profile list kept in Setup.ini's ProFiles section. The chosen profile moves to
 * the front, Setup.ini is written only when the default changes, and indexes that address no
 * catalogue profile are left out of the menu. Lists are compared as fixed TRecentList arrays
 * padded with -1.
 */
#include "core/catalogue/recent_profiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_paths.h"

namespace {

// Fills the list with -1 and then puts the given values at its front.
vm::TRecentList List(std::initializer_list<int> front) {
  vm::TRecentList l;
  l.fill(-1);
  std::copy(front.begin(), front.end(), l.begin());
  return l;
}

TEST(RecentProfiles, ChosenProfileMovesToTheFrontOnce) {
  struct Case {
    vm::TRecentList before;
    int chosen;
    vm::TRecentList after;
  };
  // Choosing 7 from {3, 7, 5} puts 7 first and leaves -1 where 7 was, so 5 keeps its slot. In a
  // full list the last entry drops off, even when the chosen profile was that entry.
  const Case cases[] = {
      {List({3, 7, 5}), 7, List({7, 3, -1, 5})},
      {List({}), 4, List({4})},
      {List({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 10, List({10, 0, 1, 2, 3, 4, 5, 6, 7, 8})},
      {List({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 9, List({9, 0, 1, 2, 3, 4, 5, 6, 7, 8})},
  };
  for (const Case& c : cases) {
    vm::TRecentList l = c.before;
    vm::UpdateRecentList(l, c.chosen);
    EXPECT_EQ(l, c.after) << c.chosen;
  }
}

TEST(RecentProfiles, ChoosingWritesSetupIniOnlyWhenTheDefaultChanges) {
  const std::string dir = vmtest::ScratchDir("recent_profiles");
  std::ofstream(dir + "Setup.ini") << "[ProFiles]\nDefault=3\nRecent_1=3\nRecent_2=7\nRecent_3=5\n";
  vm::TIniFile setup(dir + "Setup.ini");
  vm::TProfileCatalogue catalogue;
  ASSERT_TRUE(catalogue.Load(vmtest::ProgramDir() + "format.dat", dir + "User.ini"));
  int defaultProfile = vm::ReadDefaultProfile(setup, catalogue);
  ASSERT_EQ(defaultProfile, 3);

  // Choosing the current default returns false, and the file keeps its old list.
  EXPECT_FALSE(vm::ChooseDefaultProfile(setup, defaultProfile, 3));
  EXPECT_EQ(vm::ReadRecentList(vm::TIniFile(dir + "Setup.ini")), List({3, 7, 5}));

  EXPECT_TRUE(vm::ChooseDefaultProfile(setup, defaultProfile, 7));
  const vm::TIniFile reread(dir + "Setup.ini");
  EXPECT_EQ(defaultProfile, 7);
  EXPECT_EQ(reread.ReadInteger("ProFiles", "Default", 0), 7);
  EXPECT_EQ(vm::ReadRecentList(reread), List({7, 3, -1, 5}));
  // The menu skips -1 slots, so it lists 7, 3 and 5.
  EXPECT_EQ(vm::RecentMenuProfiles(vm::ReadRecentList(reread), catalogue), (std::vector<int>{7, 3, 5}));
}

TEST(RecentProfiles, IndexesThatAddressNoProfileAreNotShown) {
  const std::string dir = vmtest::ScratchDir("recent_profiles_stale");
  std::ofstream(dir + "Setup.ini") << "[ProFiles]\nDefault=500\nRecent_1=500\nRecent_2=2\nRecent_3=-7\n";
  const vm::TIniFile setup(dir + "Setup.ini");
  vm::TProfileCatalogue catalogue;
  ASSERT_TRUE(catalogue.Load(vmtest::ProgramDir() + "format.dat", dir + "User.ini"));
  // A default of 500 addresses no profile and reads back as 0, while 500 and -7 are dropped from
  // the menu.
  EXPECT_EQ(vm::ReadDefaultProfile(setup, catalogue), 0);
  EXPECT_EQ(vm::RecentMenuProfiles(vm::ReadRecentList(setup), catalogue), (std::vector<int>{2}));
}

}  // namespace
