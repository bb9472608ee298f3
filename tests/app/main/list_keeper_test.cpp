// The kept list across windows of one program folder, and the desktop notice at a run's end.
#include "app/main/list_keeper.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/main/conversion_run.h"
#include "app/main/program.h"
#include "app/main/qt_main_thread.h"
#include "app/main/run_end_notice.h"
#include "app_test_support.h"
#include "platform/desktop_notice.h"
#include "service/preferences_window.h"
#include "service/progress/convert_window.h"

namespace {

namespace fs = std::filesystem;

// Builds a one-second clip with both a video and an audio stream under the given name; -shortest
// ends the file with the shorter of the two streams.
std::string Clip(const std::string& name) {
  return vmtest::Generate(name,
                          "-f lavfi -i testsrc=duration=1:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=1:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest");
}

// Spins a local event loop and checks done every 20 ms, returning only once it holds; there is no
// timeout, so a condition that never comes true hangs the test.
void RunUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(20);
  loop.exec();
}

// Stands in for the desktop notice: each call is kept as "title | text", and the latest click
// handler is stored so a test can click the notice itself; returning true reports it as shown.
class RecordingNotice : public vm::TDesktopNotice {
 public:
  bool Show(const std::string& title, const std::string& text, std::function<void()> clicked) override {
    shown.push_back(title + " | " + text);
    this->clicked = std::move(clicked);
    return true;
  }
  std::vector<std::string> shown;
  std::function<void()> clicked;
};

class ListKeeperTest : public ::testing::Test {
 protected:
  // Each test gets its own program folder, named after the test, so one test's kept list is never
  // read by another; the main-thread and notice services set here are process-wide and are cleared
  // again in TearDown.
  void SetUp() override {
    vmtest::AppForWindows();
    vm::SetMainThread(std::make_shared<vm::TQtMainThread>());
    vm::SetDesktopNotice(notice);
    dir = vmtest::MakeProgramFolder(
        "keep-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()), true, true);
  }
  void TearDown() override {
    vm::SetDesktopNotice(nullptr);
    vm::SetMainThread(nullptr);
  }
  // keepsList decides whether the windows read and write the list file in dir; a failed start is
  // recorded as a test failure, but the windows are returned anyway.
  std::unique_ptr<vm::TAppWindows> Open(bool keepsList = true) {
    auto windows = vm::CreateAppWindows({dir, &sink, false, keepsList});
    EXPECT_FALSE(windows->Form1->TerminateRequested());
    return windows;
  }
  static vm::TEntryTree& Tree(vm::TAppWindows& w) { return w.Form1->Tree1->Tree(); }

  std::string dir;
  vmtest::RecordingSink sink;
  std::shared_ptr<RecordingNotice> notice = std::make_shared<RecordingNotice>();
};

TEST_F(ListKeeperTest, TheListComesBackInTheNextWindow) {
  const std::string a = Clip("keep-a.avi"), b = Clip("keep-b.avi");
  std::vector<vm::TTree> before;
  {
    auto w = Open();
    vm::TConversionList& list = *w->Form1->Tree1;
    list.AddFiles({QString::fromStdString(a), QString::fromStdString(b)});
    ASSERT_EQ(Tree(*w).TopLevelCount(), 2);
    // A change schedules one write; a crash after it finds the list on disk.
    EXPECT_TRUE(w->Form1->ListKeeper()->SavePending());
    RunUntil([&] { return !w->Form1->ListKeeper()->SavePending(); });
    std::string text;
    EXPECT_EQ(vmtest::Run("cat '" + dir + vm::kListFileName + "'", &text), 0);
    EXPECT_NE(text.find("\nFilePath=" + b + "\n"), std::string::npos) << text;

    vm::TListNode* first = Tree(*w).TopLevel()[0].get();
    first->Data.ClipOn = true;
    first->Data.ClipStart = 250000;
    first->Data.ClipEnd = 750000;
    // ClipStart and ClipEnd are in microseconds here: 250000 is shown as 00:00:00.250 and 750000
    // as 00:00:00.750.
    list.SetOptionNode(first, vm::kClipNode, {"StartTime = 00:00:00.250", "EndTime   = 00:00:00.750"});
    first->Data.State = "Converting";
    Tree(*w).TopLevel()[1]->Checked = false;
    list.Repaint();
    w->Form1->close();  // saves at once
    // Taken after close, so the copy holds exactly the state that close wrote out.
    for (const vm::TListNode* n : Tree(*w).AllNodes()) before.push_back(n->Data);
  }
  // A second set of windows on the same folder reads the list back.
  auto w = Open();
  const std::vector<vm::TListNode*> nodes = Tree(*w).AllNodes();
  ASSERT_EQ(nodes.size(), before.size());
  EXPECT_EQ(nodes[0]->Data.State, "Ready");  // was converting when the program ended
  // The expectation is adjusted because a restored entry that was "Converting" comes back as
  // "Ready"; every other field must match exactly.
  before[0].State = "Ready";
  for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_TRUE(nodes[i]->Data == before[i]) << i;
  // AllNodes places the first entry's Clip option node directly after its entry.
  EXPECT_EQ(nodes[1]->Kind(), vm::TNodeKind::Option);
  EXPECT_FALSE(Tree(*w).TopLevel()[1]->Checked);
  EXPECT_FALSE(w->Form1->MAIN_LOGO->isVisible());
  EXPECT_TRUE(w->Form1->GlimButton_RUN->isEnabled());
  // New entries never take a restored entry's identifier.
  EXPECT_GT(w->Form1->Workspace().NextEntryID, std::max(before[0].ID, before.back().ID));
  EXPECT_TRUE(sink.warnings.empty());
}

TEST_F(ListKeeperTest, AGoneSourceIsShownMissingAndNotConverted) {
  // The source is a copy in a scratch folder, so removing it leaves the generated clip in place
  // for other tests.
  const std::string source = vmtest::ScratchDir("keep-missing-src") + "gone.avi";
  fs::copy_file(Clip("keep-c.avi"), source);
  {
    auto w = Open();
    w->Form1->Tree1->AddFiles({QString::fromStdString(source)});
    ASSERT_EQ(Tree(*w).TopLevel()[0]->Data.State, "Ready");
    w->Form1->close();
  }
  fs::remove(source);
  auto w = Open();
  ASSERT_EQ(Tree(*w).TopLevelCount(), 1);
  EXPECT_EQ(Tree(*w).TopLevel()[0]->Data.State, vm::kMissingState);
  EXPECT_FALSE(w->Form1->GlimButton_RUN->isEnabled());
  // Another profile does not make it convertible.
  w->Form1->Tree1->SelectNode(Tree(*w).TopLevel()[0].get());
  // Picks whichever of profiles 0 and 1 is not the default, so applying it is a real change.
  const int other = w->Form1->Workspace().DefaultProfile == 0 ? 1 : 0;
  w->Form1->ProfileControls()->ApplyProfile(other);
  EXPECT_EQ(Tree(*w).TopLevel()[0]->Data.ProfileIndex, other);
  EXPECT_EQ(Tree(*w).TopLevel()[0]->Data.State, vm::kMissingState);
  // Even asked directly, no task is queued for it.
  w->Form1->Run()->GlimButton_RUNClick();
  EXPECT_EQ(w->Form1->Transcoder.TaskCount(), 0);
}

TEST_F(ListKeeperTest, ADamagedListIsSaidOnceAndKeptAside) {
  const std::string file = dir + vm::kListFileName;
  // The header announces a node but the text stops after one field, so the list cannot be read.
  std::ofstream(file) << "VidmoorList 1\nNode 0 1 1\nFilePath=/x.avi\n";  // cut short
  {
    auto w = Open();
    EXPECT_TRUE(Tree(*w).Empty());
    EXPECT_TRUE(sink.warnings.empty());  // not before the window shows
    w->Form1->show();
    RunUntil([&] { return !sink.warnings.empty(); });
    ASSERT_EQ(sink.warnings.size(), 1u);
    EXPECT_NE(sink.warnings[0].find(file + ".damaged"), std::string::npos) << sink.warnings[0];
    EXPECT_TRUE(fs::exists(file + ".damaged"));
    w->Form1->close();
  }
  auto w = Open();
  w->Form1->show();
  // The warning is posted after the window shows; two rounds of events give it time to appear. The
  // count stays at one because the damaged file was moved aside and no list file is left.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(sink.warnings.size(), 1u);
  EXPECT_TRUE(fs::exists(file + ".damaged"));
  w->Form1->close();
}

TEST_F(ListKeeperTest, WindowsThatDoNotKeepTheListWriteNothing) {
  auto w = Open(false);
  w->Form1->Tree1->AddFiles({QString::fromStdString(Clip("keep-a.avi"))});
  w->Form1->close();
  EXPECT_FALSE(fs::exists(dir + vm::kListFileName));
}

TEST_F(ListKeeperTest, ARunEndingOutOfSightIsToldOnceWithItsCounts) {
  auto w = Open(false);
  vm::TForm1& main = *w->Form1;
  main.Tree1->AddFiles({QString::fromStdString(Clip("keep-a.avi")),
                        QString::fromStdString(Clip("keep-b.avi")),
                        QString::fromStdString(Clip("keep-c.avi"))});
  const auto& top = Tree(*w).TopLevel();
  top[0]->Data.State = "Done";
  // With row 0 counted once despite its two tasks: rows 0 and 2 are done, row 1 is not, which
  // gives "2 files converted, 1 failed".
  top[1]->Data.State = "Converting";  // its task failed
  top[2]->Data.State = "Done";
  const auto id = [&](int row) { return std::to_string(top[static_cast<std::size_t>(row)]->Data.ID); };
  // A merged item's files are tasks of one entry.
  vm::NoticeRunEnd(main, {id(0), id(0), id(1), id(2)}, true);
  EXPECT_TRUE(notice->shown.empty());  // the user stopped it
  vm::NoticeRunEnd(main, {id(0), id(0), id(1), id(2)}, false);
  ASSERT_EQ(notice->shown.size(), 1u);
  EXPECT_EQ(notice->shown[0], "Vidmoor: conversion finished with failures | 2 files converted, 1 failed.");
  ASSERT_TRUE(notice->clicked);
  // Clicking the notice brings the main window into view.
  notice->clicked();
  EXPECT_TRUE(main.isVisible());
  main.close();
}

TEST_F(ListKeeperTest, AWholeRunInTheBackgroundEndsWithOneNotice) {
  auto w = Open(false);
  vm::TForm1& main = *w->Form1;
  w->Form_Preferences->SetSoundOn(false);
  main.Tree1->AddFiles(
      {QString::fromStdString(Clip("keep-a.avi")), QString::fromStdString(Clip("keep-b.avi"))});
  // Shows the progress window, waits until its button reads "Finish" or the window closes, then
  // presses it to end the run.
  main.Run()->ShowProgress = [](vm::TForm_Convert& p) {
    p.show();
    RunUntil([&] { return p.Button_SP->text() == "Finish" || !p.isVisible(); });
    if (p.isVisible()) p.Button_SPClick();
  };
  // The main window was never shown, and sound is off, so the notice is the only sign that the run
  // ended.
  main.Run()->GlimButton_RUNClick();  // the main window is not shown: out of sight
  ASSERT_EQ(notice->shown.size(), 1u);
  EXPECT_EQ(notice->shown[0], "Vidmoor: conversion finished | 2 files converted.");
}

}  // namespace
