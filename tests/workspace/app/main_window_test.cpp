/*
 * Tests the main program's start-up. CreateAppWindows builds the forms from a prepared program
 * folder and sends warnings to a recording sink. A folder missing its libraries or its format
 * catalogue stops the start after the first form with one warning. Further tests cover the
 * after-done menu kept in step with Preferences, help actions through a recording shell, and
 * closing the window, which calls the engine's stop handler only after a run.
 */
#include "workspace/app/main_window.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QComboBox>

#include "app_test_support.h"
#include "engine/ffmpeg_loader.h"
#include "platform/fake_shell.h"
#include "platform/shell.h"
#include "service/preferences_window.h"
#include "workspace/app/program.h"

namespace {

using vmtest::RecordingShell;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::AppForWindows();
    // Unloads the player libraries before each test, so whatever an earlier test loaded cannot
    // affect this one.
    vm::TFFmpegLoader::Instance().Unload(vm::kPlayerLibs);
  }
  vmtest::RecordingSink sink_;
};

TEST_F(MainWindowTest, WindowsAreCreatedOnceInTheirOrder) {
  // The two flags choose whether the folder gets its libraries and its format catalogue; the tests
  // below leave out one at a time.
  const std::string dir = vmtest::MakeProgramFolder("app-windows", true, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  EXPECT_TRUE(sink_.warnings.empty());
  EXPECT_FALSE(windows->Form1->TerminateRequested());
  EXPECT_EQ(windows->CreationOrder, (std::vector<std::string>{"TForm1", "TForm_Convert", "TForm_Preferences",
                                                              "TForm_info", "Tlogo_flash", "TForm_About"}));
  EXPECT_FALSE(windows->Form1->isVisible());
  // Preferences is a child of the main form, not a window of its own.
  EXPECT_EQ(windows->Form_Preferences->parent(), windows->Form1.get());
  // FormCreate: the output folder from Setup.ini's default, the list empty and covered.
  EXPECT_EQ(windows->Form1->video_name1->text().toStdString(), dir + "Output");
  EXPECT_EQ(windows->Form1->Tree1->model()->rowCount(), 0);
  EXPECT_EQ(windows->Form1->MAIN_LOGO->pos(), QPoint(299, 23));
  EXPECT_EQ(windows->Form1->Tree1->model()->headerData(4, Qt::Horizontal).toString(), "Estimated Size");
  // -1 is the state before any run; the close test below shows closing brings it back to -1.
  EXPECT_EQ(windows->Form1->ConversionState(), -1);
  EXPECT_FALSE(windows->Form1->Timer_close->isActive());
  EXPECT_EQ(windows->Form1->Timer_close->interval(), 1000);
}

TEST_F(MainWindowTest, MissingLibrariesEndTheStartWithOneMessage) {
  const std::string dir = vmtest::MakeProgramFolder("app-no-libav", false, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  EXPECT_TRUE(windows->Form1->TerminateRequested());
  EXPECT_EQ(sink_.warnings, std::vector<std::string>{"Can not find required files, please reinstall!"});
  EXPECT_EQ(windows->CreationOrder, std::vector<std::string>{"TForm1"});
  // The rest of FormCreate was skipped.
  EXPECT_TRUE(windows->Form1->video_name1->text().isEmpty());
}

TEST_F(MainWindowTest, MissingCatalogueEndsTheStartWithOneMessage) {
  const std::string dir = vmtest::MakeProgramFolder("app-no-format", true, false);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  EXPECT_TRUE(windows->Form1->TerminateRequested());
  EXPECT_EQ(sink_.warnings.size(), 1u);
}

TEST_F(MainWindowTest, AfterDoneMenuAndPreferencesStayInStep) {
  const std::string dir = vmtest::MakeProgramFolder("app-after-done", true, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  vm::TForm1& main = *windows->Form1;
  // Choosing from the menu sets the Preferences box to the same entry, index 1.
  main.Action("AfterDone1")->trigger();  // "Exit"
  EXPECT_EQ(windows->Form_Preferences->AfterDone(), 1);
  EXPECT_EQ(windows->Form_Preferences->findChild<QComboBox*>("ComboBox1")->currentText(), "Exit");
  // The other way round: changing the box checks the matching menu entry and unchecks the previous
  // one, so the entries act as one exclusive choice.
  windows->Form_Preferences->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(5);
  EXPECT_TRUE(main.Action("AfterDone5")->isChecked());
  EXPECT_FALSE(main.Action("AfterDone1")->isChecked());
  EXPECT_EQ(main.Action("AfterDone5")->text(), "Shut Down");
}

TEST_F(MainWindowTest, HelpMenuOpensHelpPageLinksAndMail) {
  const std::string dir = vmtest::MakeProgramFolder("app-help", true, true);
  auto shell = std::make_shared<RecordingShell>();
  vm::SetShell(shell);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  // Each action must open exactly one target. Only the local help page is checked in full; the web
  // and mail targets are checked by their scheme prefix.
  for (const char* name : {"Help2", "HomePage1", "ProductPage1", "Email1"})
    windows->Form1->Action(name)->trigger();
  ASSERT_EQ(shell->opened.size(), 4u);
  EXPECT_EQ(shell->opened[0], dir + "Help.html");
  EXPECT_EQ(shell->opened[1].rfind("https://", 0), 0u);
  EXPECT_EQ(shell->opened[2].rfind("https://", 0), 0u);
  EXPECT_EQ(shell->opened[3].rfind("MAILTO:", 0), 0u);
  vm::SetShell(nullptr);
}

TEST_F(MainWindowTest, ClosingStopsTheEngineOnlyAfterARunStarted) {
  const std::string dir = vmtest::MakeProgramFolder("app-close", true, true);
  auto windows = vm::CreateAppWindows({dir, &sink_});
  vm::TForm1& main = *windows->Form1;
  int muted = 0, stopped = 0;
  main.SetCloseHandlers(
      [&] { ++muted; },
      [&] {
        ++stopped;
        throw std::runtime_error("engine would not stop");  // swallowed: the window still closes
      });
  main.show();
  main.close();
  // Muting runs on every close; stopping runs only once a run has begun.
  EXPECT_EQ(muted, 1);
  EXPECT_EQ(stopped, 0) << "no run since start-up";
  main.show();
  // State 0 marks a run as begun, so the close path has to call the stop handler.
  main.SetConversionState(0);
  main.Timer_close->start();
  // Called directly rather than waiting out the timer's one-second interval.
  main.Timer_closeTimer();  // what the timer does when it fires
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(main.ConversionState(), -1);
}

}  // namespace
