// Converting a merged item from the window: the first pass into "Merge/", the joining pass
// started by Timer_merge, the joined file checked with ffprobe, the temporary files removed.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <filesystem>

#include "app/main/conversion_run.h"
#include "app/main/main_window.h"
#include "app/main/merge_host.h"
#include "app/main/program.h"
#include "app/main/qt_main_thread.h"
#include "app_test_support.h"
#include "core/catalogue/apply_profile.h"
#include "core/list/describe_file.h"
#include "core/merge/join_pass.h"
#include "core/merge/joined_media.h"
#include "platform/power.h"
#include "platform/sound.h"
#include "service/preferences_window.h"
#include "service/progress/convert_window.h"

namespace {

namespace fs = std::filesystem;

// Power stub for the whole fixture: every call reports success and nothing is powered off,
// rebooted or kept awake during a run.
struct NoPower : vm::TPower {
  bool PowerOff() override { return true; }
  bool Reboot() override { return true; }
  bool InhibitSleep(const std::string&) override { return true; }
  void ReleaseSleep() override {}
  bool SleepInhibited() const override { return false; }
};

// Spins a local event loop, testing the predicate every 20 ms, so timers and queued calls keep
// running meanwhile; it has no time limit of its own and returns only once the predicate holds.
void RunUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(20);
  loop.exec();
}

// Each test gets a program folder named after itself, Qt main-thread dispatch, the power stub,
// sound turned off in preferences, and run failures collected into failures.
class MergeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::AppForWindows();
    vm::SetMainThread(std::make_shared<vm::TQtMainThread>());
    vm::SetPower(std::make_shared<NoPower>());
    dir = vmtest::MakeProgramFolder(
        "merge-run-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()), true,
        true);
    windows = vm::CreateAppWindows({dir, &sink});
    ASSERT_FALSE(windows->Form1->TerminateRequested());
    main = windows->Form1.get();
    run = main->Run();
    windows->Form_Preferences->SetSoundOn(false);
    run->FailureMessage = [this](const std::string& text) { failures.push_back(text); };
  }
  void TearDown() override {
    // The windows are destroyed before the globals they may use are reset to null.
    windows.reset();
    vm::SetPower(nullptr);
    vm::SetMainThread(nullptr);
  }

  // A merged item of the files, as the merge editor leaves it, with a small MP4 profile.
  vm::TListNode* AddMergedItem(const std::string& name, const std::vector<std::string>& files) {
    vm::TEntryTree& tree = main->Tree1->Tree();
    vm::TWorkspaceState& w = main->Workspace();
    // BeginReset and EndReset bracket the direct edits of the tree, so the model is reset around
    // the whole item being built.
    main->Tree1->Model()->BeginReset();
    vm::TTree item;
    // The item and each child take the next ID from the workspace counter, keeping IDs unique
    // across the list.
    item.ID = w.NextEntryID++;
    item.FilePath = item.OutputBase = item.FileName = name;
    item.IsMerged = true;
    // No profile yet; ApplyProfileToEntry below gives the MP4 one with its catalogue index.
    item.ProfileIndex = -1;
    item.Volume = -1;
    vm::TListNode* node = tree.AddEntry(item);
    for (const std::string& file : files) {
      vm::TTree child;
      std::string error;
      // DescribeFile fills the child's media details from MainProbe; the probe is closed after
      // each file so it does not stay open on it.
      EXPECT_TRUE(vm::DescribeFile(*main->MainProbe, file, child, error)) << error;
      main->MainProbe->Close();
      child.ID = w.NextEntryID++;
      child.FilePath = file;
      child.FileName = fs::path(file).filename().string();
      child.Volume = -1;
      // The item counts as having video as soon as any child has video.
      node->Data.HasVideo = node->Data.HasVideo || child.HasVideo;
      tree.AddChild(node, child, false, false);
    }
    main->Tree1->Model()->EndReset();
    const auto& catalogue = main->Catalogue();
    const int mp4 = catalogue.IndexOfName("MP4 - H.264/AAC (1280x720)");
    EXPECT_GE(mp4, 0);
    // The profile is found by its catalogue name and applied with its index; the size and bitrate
    // set after it override the profile's values to keep the encode short.
    vm::ApplyProfileToEntry(node->Data, catalogue.FormatList()[static_cast<std::size_t>(mp4)], mp4);
    node->Data.Width = 320;  // small and quick
    node->Data.Height = 240;
    node->Data.VideoBitrate = 300000;
    main->Tree1->Repaint();
    return node;
  }

  // Notes what the first pass queued, then shows the progress window until the run reads "Finish".
  void FinishWhenDone() {
    // Before showing the progress window this copies MergeTemp as the first pass left it, since
    // the list is empty by the time the run ends.
    run->ShowProgress = [this](vm::TForm_Convert& p) {
      for (int i = 0; i < main->MergeTemp->count(); ++i)
        mergeTemp.push_back(main->MergeTemp->item(i)->text().toStdString());
      p.show();
      // Waits for the Finish label or for the window closing by itself; Button_SPClick then ends
      // the run from Finish, after which the temporary files are gone.
      RunUntil([&] { return p.Button_SP->text() == "Finish" || !p.isVisible(); });
      if (p.isVisible()) p.Button_SPClick();
    };
  }

  std::string dir;
  vmtest::RecordingSink sink;
  std::unique_ptr<vm::TAppWindows> windows;
  vm::TForm1* main = nullptr;
  vm::TConversionRun* run = nullptr;
  std::vector<std::string> failures;
  std::vector<std::string> mergeTemp;
};

// Three samples; each one's length is added to sum for the joined duration check.
TEST_F(MergeRunTest, ThreeFilesJoinInStepWithTheSilentPartKept) {
  const std::vector<vmtest::TMergeSample> samples = vmtest::MergeSamples();
  std::vector<std::string> files;
  double sum = 0;
  for (const auto& s : samples) files.push_back(s.Path), sum += s.Seconds;
  vm::TListNode* item = AddMergedItem("Merged Item 1", files);
  FinishWhenDone();
  // The click runs the whole conversion: ShowProgress waits inside it until Finish, so the checks
  // below see the finished state.
  run->GlimButton_RUNClick();

  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_TRUE(sink.warnings.empty());
  EXPECT_EQ(item->Data.State, "Done");
  // Four entries for three files: two first-pass outputs named in Merge/, a third that is not
  // checked, and a fourth that is a single space.
  ASSERT_EQ(mergeTemp.size(), 4u);
  EXPECT_EQ(mergeTemp[0], dir + "Merge/Merge_Temp_(new).mp4");
  EXPECT_EQ(mergeTemp[1], dir + "Merge/Merge_Temp_(new_1).mp4");
  EXPECT_EQ(mergeTemp[3], " ");
  // Closing the progress window removed every temporary file, the silence included.
  EXPECT_TRUE(fs::is_empty(dir + "Merge"));
  EXPECT_EQ(main->MergeTemp->count(), 0);
  EXPECT_EQ(main->Merge_ID_LIST->count(), 0);
  EXPECT_FALSE(main->Workspace().MergePass);

  const std::string joined = main->video_name1->text().toStdString() + "/Merged Item 1_(new).mp4";
  ASSERT_TRUE(fs::exists(joined)) << joined;
  EXPECT_EQ(vmtest::DecodeErrors(joined), "");
  // A tolerance of 0.2 seconds, 0.1 doubled, around the summed sample lengths.
  EXPECT_NEAR(vmtest::FormatDuration(joined), sum, 0.1 * 2);
  const double frame = 1.0 / vmtest::FrameRate(joined);
  // One frame's length from the output's rate, e.g. 1/25 = 0.04 s at 25 fps, is passed to
  // ExpectJoinsInStep as the unit for each join.
  vmtest::ExpectJoinsInStep(joined, samples, frame);
}

// Video followed by an audio-only file: the item must have video, and the joined file a video
// stream as long as both parts together.
TEST_F(MergeRunTest, AnAudioFileAfterAVideoGetsABlackPicture) {
  const vmtest::TMergeSample video = vmtest::MergeSamples()[0];
  const vmtest::TMergeSample tone = vmtest::AudioOnlySample();
  vm::TListNode* item = AddMergedItem("Merged Item 1", {video.Path, tone.Path});
  EXPECT_TRUE(item->Data.HasVideo);
  FinishWhenDone();
  run->GlimButton_RUNClick();

  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_TRUE(sink.warnings.empty());
  EXPECT_EQ(item->Data.State, "Done");
  EXPECT_TRUE(fs::is_empty(dir + "Merge"));  // the black picture went with the temporary files
  const std::string joined = main->video_name1->text().toStdString() + "/Merged Item 1_(new).mp4";
  ASSERT_TRUE(fs::exists(joined)) << joined;
  EXPECT_EQ(vmtest::StreamKinds(joined), "video,audio");
  EXPECT_EQ(vmtest::DecodeErrors(joined), "");
  const double sum = video.Seconds + tone.Seconds;
  EXPECT_NEAR(vmtest::FormatDuration(joined), sum, 0.1);
  EXPECT_NEAR(vmtest::StreamDuration(joined, "v:0"), sum, 0.1);
  // Red, then black for as long as the tone lasts.
  const std::vector<double> picture = vmtest::PictureJoins(joined);
  ASSERT_EQ(picture.size(), 1u);
  // Exactly one picture change, within 0.1 s of the end of the video part.
  EXPECT_NEAR(picture[0], video.Seconds, 0.1);
}

// The join's output folder is replaced by a plain file as the progress window opens, so only the
// joining pass fails: one merge error warning, the item back to Ready, the progress window hidden,
// Merge/ emptied and the state 0.
TEST_F(MergeRunTest, AJoinOutputThatCannotBeMadeSaysMergeError) {
  const std::vector<vmtest::TMergeSample> samples = vmtest::MergeSamples();
  vm::TListNode* item = AddMergedItem("Merged Item 1", {samples[0].Path, samples[2].Path});
  std::ofstream(dir + "not-a-folder") << "x";
  FinishWhenDone();
  // Wraps the ShowProgress set by FinishWhenDone, captured by value, so the folder change comes
  // first and the wait for Finish after it.
  run->ShowProgress = [this, inner = run->ShowProgress](vm::TForm_Convert& p) {
    main->video_name1->setText(QString::fromStdString(dir + "not-a-folder"));  // the join's folder
    inner(p);
  };
  run->GlimButton_RUNClick();
  EXPECT_EQ(sink.warnings, std::vector<std::string>{vm::MergeErrorText()});
  EXPECT_EQ(item->Data.State, "Ready");
  EXPECT_FALSE(windows->Form_Convert->isVisible());
  EXPECT_TRUE(fs::is_empty(dir + "Merge"));
  EXPECT_EQ(main->ConversionState(), 0);
}

// The editor as a user works it: selects available files by row and presses buttons.
std::function<bool(vm::TForm_Merge&)> Editor(std::vector<int> rows, const char* rename, bool ok) {
  // Returns a function used as ShowEditor: it selects the given ListBox1 rows, presses merge when
  // any were given, optionally renames the selected or else last ListBox2 entry, and gives ok as
  // the editor's result.
  return [rows, rename, ok](vm::TForm_Merge& f) {
    f.show();
    for (int row : rows) f.ListBox1->item(row)->setSelected(true);
    if (!rows.empty()) f.button_merge->click();
    if (rename) {
      if (f.ListBox2->selectedItems().isEmpty()) f.ListBox2->setCurrentRow(f.ListBox2->count() - 1);
      f.ListBox2ListBoxDblClick();
      f.Edit1->setText(rename);
      // Edit1Exit applies the typed name as leaving the edit field would.
      f.Edit1Exit();
    }
    f.hide();
    return ok;
  };
}

// Three plain entries; the editor is opened with Cancel, merge and rename, rename only, split, and
// a final merge, with the list checked after each.
TEST_F(MergeRunTest, TheEditorRebuildsTheListOnOkOnly) {
  const std::vector<vmtest::TMergeSample> samples = vmtest::MergeSamples();
  main->Tree1->AddFiles({QString::fromStdString(samples[0].Path), QString::fromStdString(samples[1].Path),
                         QString::fromStdString(samples[2].Path)});
  vm::TEntryTree& tree = main->Tree1->Tree();
  ASSERT_EQ(tree.TopLevelCount(), 3);
  EXPECT_TRUE(main->button_merge->isEnabled());
  tree.TopLevel()[1]->Data.VideoBitrate = 123000;  // a setting of its own, to be kept
  const int middle = tree.TopLevel()[1]->Data.ID;
  vm::TMergeHost& host = *main->Merge();

  // Cancel with files selected must leave the list as it was, the third entry not merged.
  host.ShowEditor = Editor({0, 2}, nullptr, false);  // Cancel
  host.button_mergeClick();
  ASSERT_EQ(tree.TopLevelCount(), 3);
  EXPECT_FALSE(tree.TopLevel()[2]->Data.IsMerged);

  // Rows 2 then 0 are selected, yet the children come out with row 0 first.
  host.ShowEditor = Editor({2, 0}, "Trip", true);
  host.button_mergeClick();
  ASSERT_EQ(tree.TopLevelCount(), 2);
  // The file left out keeps first place; the merged item comes after it.
  EXPECT_EQ(tree.TopLevel()[0]->Data.ID, middle);  // stays with its place and settings
  EXPECT_EQ(tree.TopLevel()[0]->Data.VideoBitrate, 123000);
  const vm::TListNode* item = tree.TopLevel()[1].get();
  EXPECT_TRUE(item->Data.IsMerged);
  EXPECT_EQ(item->Data.FilePath, "Trip");
  EXPECT_EQ(item->Data.OutputBase, "Trip");  // renamed before OK: joined as Trip_(new)
  EXPECT_EQ(item->Data.State, "Ready");      // the default profile suits a merged item with video
  EXPECT_TRUE(item->Checked);
  ASSERT_EQ(item->Children().size(), 2u);
  EXPECT_EQ(item->Children()[0]->Data.FilePath, samples[0].Path);  // in the available list's order
  EXPECT_EQ(item->Children()[1]->Data.FilePath, samples[2].Path);

  // A later opening: renaming keeps the output name; splitting gives the files back.
  host.ShowEditor = Editor({}, "Holiday", true);
  host.button_mergeClick();
  EXPECT_EQ(tree.TopLevel()[1]->Data.FilePath, "Holiday");
  EXPECT_EQ(tree.TopLevel()[1]->Data.OutputBase, "Trip");
  const int firstChild = tree.TopLevel()[1]->Children()[0]->Data.ID;  // described afresh, new identifiers
  host.ShowEditor = [](vm::TForm_Merge& f) {
    f.show();
    f.ListBox2->setCurrentRow(0);
    f.button_split->click();
    f.hide();
    return true;
  };
  host.button_mergeClick();
  // Splitting one child out gives three top-level entries again, the freed file in second place.
  ASSERT_EQ(tree.TopLevelCount(), 3);
  EXPECT_EQ(tree.TopLevel()[1]->Data.ID, firstChild);  // the identifier it had inside the item
  EXPECT_EQ(tree.TopLevel()[1]->Data.State, "Ready");
  // Merging rows 0 and 1 again makes a new item whose default name carries the next number.
  host.ShowEditor = Editor({0, 1}, nullptr, true);
  host.button_mergeClick();
  // The numbers count on from the program's start: the cancelled opening used 1, "Trip" 2.
  EXPECT_EQ(tree.TopLevel().back()->Data.FilePath, "Merged Item 3");
}

// Closing the progress window after the first pass, while Timer_merge runs, must stop the join:
// the timer stopped, nothing joined, Merge/ emptied, the item Ready.
TEST_F(MergeRunTest, ClosingBeforeTheJoinJoinsNothing) {
  const std::vector<vmtest::TMergeSample> samples = vmtest::MergeSamples();
  vm::TListNode* item = AddMergedItem("Merged Item 1", {samples[0].Path, samples[2].Path});
  // The stop question is answered yes at once, so CloseWindow goes ahead.
  windows->Form_Convert->SetStopQuestion([] { return true; });
  run->ShowProgress = [this](vm::TForm_Convert& p) {
    p.show();
    RunUntil([&] { return main->Timer_merge->isActive(); });  // the first pass has ended
    p.CloseWindow();
  };
  run->GlimButton_RUNClick();
  bool waited = false;
  // The wait gives any tick that would start the join time to fire before the checks below.
  QTimer::singleShot(1200, [&] { waited = true; });  // past two ticks of Timer_merge
  RunUntil([&] { return waited; });
  EXPECT_FALSE(main->Timer_merge->isActive());
  EXPECT_EQ(item->Data.State, "Ready");
  EXPECT_TRUE(fs::is_empty(dir + "Merge"));
  EXPECT_FALSE(fs::exists(main->video_name1->text().toStdString() + "/Merged Item 1_(new).mp4"));
  EXPECT_EQ(main->ConversionState(), 0);
}

}  // namespace
