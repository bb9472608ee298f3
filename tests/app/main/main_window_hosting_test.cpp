// The main window with its parts: the conversion list, the profile menu and bar over the
// catalogue, and the list's rules driving the window's commands.
#include <gtest/gtest.h>

#include <QAction>

#include "app/main/program.h"
#include "app_test_support.h"

namespace {

// Generates a one-second 160x120 clip with a tone through vmtest::Generate; both calls in the
// second test use the name "host-a.avi", so the list receives the same path twice and must keep
// two entries.
std::string Clip() {
  return vmtest::Generate("host-a.avi",
                          "-f lavfi -i testsrc=duration=1:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=1:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest");
}

// Checks the state right after CreateAppWindows, before any file is added: catalogue loaded and
// its last built-in index copied into the workspace, the profile menu with at least five actions,
// the bar with a picture, the logo over the empty list, Run disabled while both add commands stay
// enabled.
TEST(MainWindowHosting, CatalogueMenuAndBarAreReadyAtCreation) {
  vmtest::AppForWindows();
  vmtest::RecordingSink sink;
  auto windows = vm::CreateAppWindows({vmtest::MakeProgramFolder("host-create", true, true), &sink});
  vm::TForm1& main = *windows->Form1;
  ASSERT_FALSE(main.TerminateRequested());
  EXPECT_TRUE(sink.warnings.empty());
  EXPECT_GT(main.Catalogue().Count(), 0);
  EXPECT_EQ(main.Workspace().LastBuiltinProfile, main.Catalogue().LastBuiltinProfile());
  ASSERT_NE(main.ProfileControls(), nullptr);
  EXPECT_GE(main.PROMenu->actions().size(), 5);
  EXPECT_FALSE(main.profile_bar->pixmap().isNull());
  EXPECT_EQ(main.Tree1->objectName(), "Tree1");
  EXPECT_TRUE(main.MAIN_LOGO->isVisibleTo(&main));
  EXPECT_FALSE(main.GlimButton_RUN->isEnabled());
  EXPECT_TRUE(main.Action("AddFiles1")->isEnabled());
  EXPECT_TRUE(main.Action("AddFolder1")->isEnabled());
}

// Adding two files must hide the logo and enable run, clear and remove; UncheckAll then Clear must
// bring back the empty-list state with the logo and the disabled commands.
TEST(MainWindowHosting, TheListDrivesTheWindowsCommands) {
  vmtest::AppForWindows();
  vmtest::RecordingSink sink;
  auto windows = vm::CreateAppWindows({vmtest::MakeProgramFolder("host-list", true, true), &sink});
  vm::TForm1& main = *windows->Form1;
  main.Tree1->AddFiles({QString::fromStdString(Clip()), QString::fromStdString(Clip())});
  ASSERT_EQ(main.Tree1->Tree().TopLevelCount(), 2);
  EXPECT_FALSE(main.MAIN_LOGO->isVisibleTo(&main));
  EXPECT_TRUE(main.GlimButton_RUN->isEnabled());
  EXPECT_TRUE(main.Action("StartConversion1")->isEnabled());
  EXPECT_TRUE(main.Action("Clear1")->isEnabled());
  EXPECT_TRUE(main.Action("Remove1")->isEnabled());  // the new entry is selected
  EXPECT_EQ(main.Tree1->Tree().TopLevel()[0]->Data.State, "Ready");

  // Only the first entry's check mark is tested after UncheckAll.
  main.Action("UncheckAll1")->trigger();
  EXPECT_FALSE(main.Tree1->Tree().TopLevel()[0]->Checked);
  main.Action("Clear1")->trigger();
  EXPECT_TRUE(main.Tree1->Tree().Empty());
  EXPECT_TRUE(main.MAIN_LOGO->isVisibleTo(&main));
  EXPECT_FALSE(main.GlimButton_RUN->isEnabled());
  EXPECT_FALSE(main.Action("Clear1")->isEnabled());
}

}  // namespace
