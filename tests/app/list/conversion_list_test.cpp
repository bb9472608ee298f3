/*
 * Tests of TConversionList driven against a real workspace state and probe, using sample files
 * generated on first use. The fixture builds a fresh list for each test and wires it to recorders:
 * a settings host that counts its calls, a log memo, a warning collector and a removal hook that
 * logs each question and answers with `confirm`. Each test then adds files, folders or drops and
 * reads the results back through the model's cell texts, the entries' data, the host's counts, the
 * enabled state of command targets and, for focus, the rendered image.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "app/list/conversion_list.h"
#include "list_test_support.h"
#include "media/av_probe.h"

namespace {

using vm::TConversionList;
using vm::TConversionListModel;

// Stands in for the profile part: records what the list asks of it.
struct TRecordingHost : vm::TListSettingsHost {
  // Profile indexes in call order; shown and cleared count the other two calls, so a test can
  // check exactly which one a selection caused.
  std::vector<int> applied;
  int shown = 0;
  int cleared = 0;
  void ApplyProfile(int index) override { applied.push_back(index); }
  void ShowEntrySettings(vm::TTree&) override { ++shown; }
  void ClearSettings() override { ++cleared; }
};

class ConversionList : public ::testing::Test {
 protected:
  // Runs once for the suite: the offscreen QApplication and the probe libraries must exist before
  // any list or probe is used.
  static void SetUpTestSuite() {
    listtest::App();
    listtest::LoadProbeLibraries();
  }
  // The hooks are set before any file is added, so every warning, log line and question of the
  // test reaches the recorders. ConfirmRemoval reads `confirm` when it is called, so a test can
  // change the answer between removals.
  void SetUp() override {
    list = std::make_unique<TConversionList>(workspace, probe);
    list->SetSettingsHost(&host);
    list->SetLogMemo(&memo);
    list->SetWarning([this](const std::string& text) { warnings.push_back(text); });
    list->ConfirmRemoval = [this](const QString& question) {
      questions.push_back(question.toStdString());
      return confirm;
    };
  }

  // Display text of one cell; a null parent gives the top-level rows, which most tests read.
  QString Text(int row, int column, const vm::TListNode* parent = nullptr) {
    const QModelIndex p = list->Model()->IndexOf(parent);
    return list->Model()->index(row, column, p).data().toString();
  }

  vm::TWorkspaceState workspace;
  vm::TAVProbe probe;
  TRecordingHost host;
  QPlainTextEdit memo;
  std::unique_ptr<TConversionList> list;
  std::vector<std::string> warnings;
  std::vector<std::string> questions;
  bool confirm = true;
};

// Each unreadable file once, by its full name, with a reason after it.
void ExpectNamed(const std::string& message, const std::vector<std::string>& files) {
  // Each name must begin a line and be followed by ": ". The second search starts past this
  // occurrence, so a name given twice fails. The line's end must lie beyond the ": ". For example,
  // with '\n' at 30 and a 10-character name, ": " ends at 42, so the end must exceed 43, which
  // leaves at least one character of reason.
  for (const std::string& file : files) {
    const std::size_t at = message.find("\n" + file + ": ");
    EXPECT_NE(at, std::string::npos) << file << " in " << message;
    EXPECT_EQ(message.find(file, at + 1 + file.size()), std::string::npos) << message;
    const std::size_t end = message.find('\n', at + 1);
    EXPECT_GT((end == std::string::npos ? message.size() : end), at + file.size() + 3) << "a reason";
  }
}

TEST_F(ConversionList, AddingFilesFillsTheColumns) {
  // Chosen so the results are not defaults: IDs 7 and 8 and a next ID of 9 show that IDs come from
  // the workspace counter, one per entry.
  workspace.DefaultProfile = 4;
  workspace.NextEntryID = 7;
  std::vector<bool> emptiness;
  // Expected to fire once with false: going from empty to two entries is a single change, not one
  // per file.
  QObject::connect(list.get(), &TConversionList::ListEmptyChanged,
                   [&](bool empty) { emptiness.push_back(empty); });
  list->AddFiles(
      {QString::fromStdString(listtest::VideoFile()), QString::fromStdString(listtest::AudioFile())});

  EXPECT_EQ(list->objectName(), "Tree1");
  ASSERT_EQ(list->Tree().TopLevelCount(), 2);
  const QStringList headers = {"File Name", "Duration", "Size", "Profile", "Estimated Size", "States"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(list->Model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
  EXPECT_EQ(Text(0, 0), "list-va.avi");
  EXPECT_EQ(Text(0, 1), "00:00:03");
  // The size is given in KB, and comparing it with its upper-case form allows no lower-case
  // letters in the text.
  EXPECT_TRUE(Text(0, 2).endsWith(" KB")) << Text(0, 2).toStdString();
  EXPECT_EQ(Text(0, 2), Text(0, 2).toUpper());
  // The recording host only records ApplyProfile, so ProfileIndex stays -1 and the profile,
  // estimate and state columns show "---".
  for (int c = 3; c < 6; ++c) EXPECT_EQ(Text(0, c), "---");
  EXPECT_EQ(Text(1, 0), "list-tone.wav");
  EXPECT_EQ(Text(1, 1), "00:00:01");

  const vm::TTree& video = list->Tree().TopLevel()[0]->Data;
  EXPECT_EQ(video.ID, 7);
  EXPECT_EQ(list->Tree().TopLevel()[1]->Data.ID, 8);
  EXPECT_EQ(workspace.NextEntryID, 9);
  EXPECT_TRUE(video.HasVideo && video.HasAudio);
  EXPECT_EQ(video.SourceWidth, 160);
  EXPECT_EQ(video.SourceHeight, 120);
  // Duration is in microseconds: the 3 s clip must read within 0.1 s of 3e6.
  EXPECT_NEAR(static_cast<double>(video.Duration), 3e6, 1e5);
  EXPECT_EQ(video.ProfileIndex, -1);
  EXPECT_EQ(video.Volume, -1);
  EXPECT_EQ(video.OutputBase, video.FilePath);
  EXPECT_FALSE(list->Tree().TopLevel()[1]->Data.HasVideo);

  // Each new entry was selected alone and offered the default profile; both are checked.
  EXPECT_EQ(host.applied, (std::vector<int>{4, 4}));
  EXPECT_EQ(list->Model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  ASSERT_EQ(list->SelectedNodes().size(), 1u);
  EXPECT_EQ(list->SelectedNodes()[0], list->Tree().TopLevel()[1].get());
  EXPECT_EQ(emptiness, std::vector<bool>{false});
  EXPECT_FALSE(workspace.ListBusy);
}

TEST_F(ConversionList, AFileTheProbeCannotOpenIsSkippedAndLogged) {
  const std::string dir = vmtest::ScratchDir("list-bad-file");
  std::ofstream(dir + "broken.avi") << "not a video";
  list->AddFiles({QString::fromStdString(dir + "broken.avi"), QString::fromStdString(dir + "missing.avi"),
                  QString::fromStdString(listtest::AudioFile())});
  ASSERT_EQ(list->Tree().TopLevelCount(), 1);
  // One message for the whole add names both files and why.
  ASSERT_EQ(warnings.size(), 1u);
  // rfind at position 0 checks that the message starts with this heading.
  EXPECT_EQ(warnings[0].rfind("These files cannot be opened:\n", 0), 0u) << warnings[0];
  ExpectNamed(warnings[0], {dir + "broken.avi", dir + "missing.avi"});
  EXPECT_EQ(Text(0, 0), "list-tone.wav");
  EXPECT_EQ(host.applied.size(), 1u);
  EXPECT_FALSE(list->LogText().empty());
  // The memo holds the log without its final line break.
  EXPECT_EQ(memo.toPlainText().toStdString() + "\n", list->LogText());
}

// Kept: a.avi and c.MP4, so the extension check ignores case. Skipped: b.txt, and d.avi, which is
// a folder whose e.avi is not taken either, so the folder is not searched below its top level.
TEST_F(ConversionList, AddingAFolderTakesItsMediaFilesOnly) {
  const std::string dir = vmtest::ScratchDir("list-folder");
  std::filesystem::copy_file(listtest::VideoFile(), dir + "a.avi");
  std::ofstream(dir + "b.txt") << "text";
  std::filesystem::copy_file(listtest::SilentVideoFile(), dir + "c.MP4");
  std::filesystem::create_directory(dir + "d.avi");
  std::filesystem::copy_file(listtest::VideoFile(), dir + "d.avi/e.avi");
  list->AddFolder(QString::fromStdString(dir));
  ASSERT_EQ(list->Tree().TopLevelCount(), 2);
  EXPECT_EQ(Text(0, 0), "a.avi");
  EXPECT_EQ(Text(1, 0), "c.MP4");
}

TEST_F(ConversionList, DroppedFilesAndFoldersAreAdded) {
  const std::string dir = vmtest::ScratchDir("list-drop");
  std::filesystem::copy_file(listtest::AudioFile(), dir + "x.wav");
  QMimeData mime;
  std::ofstream(dir + "y.wav") << "not a sound";
  const std::string missing = vmtest::ScratchDir("list-drop-gone") + "gone.avi";
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(listtest::VideoFile())),
                QUrl::fromLocalFile(QString::fromStdString(dir)),
                QUrl::fromLocalFile(QString::fromStdString(missing))});
  // The mime data carries a file, a folder and a path that does not exist.
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // The drop handler itself; a real drag needs a drag manager the offscreen platform lacks.
  struct TDropTarget : TConversionList {
    using TConversionList::dropEvent;
    using TConversionList::TConversionList;
  } target(workspace, probe);
  // The drop target is a second list: it needs its own host and warning hook, because the fixture
  // wired only `list`.
  target.SetSettingsHost(&host);
  target.SetWarning([this](const std::string& text) { warnings.push_back(text); });
  target.dropEvent(&drop);
  // The folder's unreadable file and the missing one come in one message with the drop.
  ASSERT_EQ(warnings.size(), 1u);
  ExpectNamed(warnings[0], {dir + "y.wav", missing});
  EXPECT_TRUE(drop.isAccepted());
  ASSERT_EQ(target.Tree().TopLevelCount(), 2);
  // Entries keep the order of the dropped URLs, with the folder's contents in place of the folder.
  EXPECT_EQ(target.Tree().TopLevel()[0]->Data.FileName, "list-va.avi");
  EXPECT_EQ(target.Tree().TopLevel()[1]->Data.FileName, "x.wav");
}

TEST_F(ConversionList, RemovingClearingCheckingAndTheRules) {
  QPushButton remove, clip, crop, effect, run, clear;
  QAction checkAll("Check All");
  vm::TListCommandTargets targets;
  targets.HasSelection = {&remove};
  targets.HasEntries = {&clear, &checkAll};
  targets.Clip = {&clip};
  targets.Crop = {&crop};
  targets.Effect = {&effect};
  targets.Run = {&run};
  list->SetCommandTargets(targets);
  // Before any entry exists, the targets that need entries start disabled.
  EXPECT_FALSE(clear.isEnabled());
  EXPECT_FALSE(checkAll.isEnabled());

  list->AddFiles(
      {QString::fromStdString(listtest::VideoFile()), QString::fromStdString(listtest::AudioFile())});
  EXPECT_TRUE(clear.isEnabled() && checkAll.isEnabled() && remove.isEnabled() && clip.isEnabled());
  // The last file added, the audio entry, is selected; effect and crop need a picture, clip does
  // not.
  EXPECT_FALSE(effect.isEnabled() || crop.isEnabled());  // the audio entry is selected
  EXPECT_FALSE(run.isEnabled());                         // nothing is "Ready"

  vm::TListNode* video = list->Tree().TopLevel()[0].get();
  list->SelectNode(video);
  EXPECT_TRUE(effect.isEnabled() && crop.isEnabled());
  // State is set directly, so Repaint is needed before Run reflects it. Run needs a checked entry
  // that reads "Ready".
  video->Data.State = "Ready";
  list->Repaint();
  EXPECT_TRUE(run.isEnabled());
  list->UncheckAll1Click();
  EXPECT_FALSE(run.isEnabled());
  EXPECT_EQ(list->Model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  list->CheckAll1Click();
  EXPECT_TRUE(run.isEnabled());

  // Unticking a "Clip" node switches the clip off through the model, as a user click does.
  video->Data.ClipOn = true;
  // Adding an option node selects it and expands it.
  vm::TListNode* clipNode = list->SetOptionNode(video, vm::kClipNode, {"StartTime = 00:00:01.000"});
  EXPECT_EQ(list->SelectedNodes(), std::vector<vm::TListNode*>{clipNode});
  EXPECT_TRUE(list->isExpanded(list->Model()->IndexOf(clipNode)));
  list->Model()->setData(list->Model()->IndexOf(clipNode), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_FALSE(video->Data.ClipOn);
  // Detail lines are never selected.
  EXPECT_FALSE(list->Model()->flags(list->Model()->IndexOf(clipNode->Children()[0].get())) &
               Qt::ItemIsSelectable);

  // Remove the selected video entry: the last node of the list is selected afterwards.
  list->SelectNode(video);
  // Makes the video the current entry, so the removal must also clear the current entry to null.
  list->SetCurrentEntry(&video->Data);
  int removedSignals = 0;
  QObject::connect(list.get(), &TConversionList::EntriesRemoved, [&] { ++removedSignals; });
  list->GlimButton_removeClick();
  EXPECT_EQ(removedSignals, 1);
  ASSERT_EQ(list->Tree().TopLevelCount(), 1);
  EXPECT_EQ(Text(0, 0), "list-tone.wav");
  EXPECT_EQ(list->CurrentEntry(), nullptr);
  EXPECT_EQ(list->SelectedNodes().size(), 1u);

  bool empty = false;
  QObject::connect(list.get(), &TConversionList::ListEmptyChanged, [&](bool e) { empty = e; });
  list->Clear1Click();
  EXPECT_TRUE(empty);
  EXPECT_TRUE(list->Tree().Empty());
  EXPECT_FALSE(clear.isEnabled() || remove.isEnabled() || run.isEnabled());
}

TEST_F(ConversionList, SelectionShowsTheEntrysSettingsOrClearsThem) {
  list->AddFiles(
      {QString::fromStdString(listtest::VideoFile()), QString::fromStdString(listtest::AudioFile())});
  QString previewed, previewTime;
  QObject::connect(list.get(), &TConversionList::PreviewFileChanged,
                   [&](const QString& path, const QString& time) {
                     previewed = path;
                     previewTime = time;
                   });
  // Clears the counts that AddFiles left, so only the selections below are counted.
  host = TRecordingHost();
  vm::TListNode* video = list->Tree().TopLevel()[0].get();
  // With a profile the entry's settings are shown; the audio entry has none, so its selection
  // clears them.
  video->Data.ProfileIndex = 3;
  list->SelectNode(video);
  EXPECT_EQ(previewed.toStdString(), video->Data.FilePath);
  EXPECT_TRUE(previewTime.startsWith("00:00:03.")) << previewTime.toStdString();
  EXPECT_EQ(workspace.PreviewFile, video->Data.FilePath);
  EXPECT_EQ(host.shown, 1);
  EXPECT_EQ(list->InformationFile(), video->Data.FilePath);
  list->SelectNode(list->Tree().TopLevel()[1].get());  // no profile yet
  EXPECT_EQ(host.cleared, 1);
  // A selection of several nodes neither shows nor clears settings: the sum stays at 2.
  list->SelectAll1Click();  // several nodes: nothing happens
  EXPECT_EQ(host.shown + host.cleared, 2);
  list->clearSelection();
  EXPECT_EQ(host.cleared, 2);
  EXPECT_TRUE(workspace.PreviewFile.empty());
  EXPECT_TRUE(list->InformationFile().empty());
  // Nothing while the list is busy.
  workspace.ListBusy = true;
  list->SelectNode(video);
  EXPECT_EQ(host.shown, 1);
}

// Delete asks first when more than one entry or an entry with edits would go.
TEST_F(ConversionList, KeyboardSelectsAllAndRemoves) {
  struct Case {
    bool all, clip, confirm;
    int asked, left;
  };
  const Case cases[] = {
      {false, false, false, 0, 1},  // one plain entry: no question
      {true, false, false, 1, 2},   // two, refused
      {true, false, true, 1, 0},    // two, confirmed
      {false, true, false, 1, 2},   // one with a clip, refused
      {false, true, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.all << c.clip << c.confirm);
    // Each case starts from an empty list, so left counts only this case's two entries.
    list->Clear1Click();
    questions.clear();
    confirm = c.confirm;
    list->AddFiles(
        {QString::fromStdString(listtest::VideoFile()), QString::fromStdString(listtest::AudioFile())});
    vm::TListNode* last = list->Tree().TopLevel()[1].get();
    if (c.clip) list->SetOptionNode(last, vm::kClipNode, {"StartTime = 00:00:01.000"});
    list->SelectNode(last);
    if (c.all) {
      QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
      QApplication::sendEvent(list.get(), &selectAll);
      EXPECT_EQ(list->SelectedNodes().size(), 2u);
    }
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list.get(), &del);
    EXPECT_EQ(static_cast<int>(questions.size()), c.asked);
    EXPECT_EQ(list->Tree().TopLevelCount(), c.left);
  }
  // The mouse's remove asks nothing.
  questions.clear();
  // Two entries go without a question, even though Delete on two asks.
  list->SelectAll1Click();
  list->GlimButton_removeClick();
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(list->Tree().Empty());
}

// The keyboard's focus frames the current row, or the list when it is empty; a click's focus
// does not, until a key moves on from there.
TEST_F(ConversionList, KeyboardFocusIsFramed) {
  // Shown and active so that grab renders the focus frame. The images are compared, not inspected:
  // unfocused, click focus, tab focus, then click focus followed by a key.
  list->resize(400, 200);
  list->show();
  list->activateWindow();
  QApplication::processEvents();
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "one entry");
    list->Clear1Click();
    if (!empty) {
      list->AddFiles({QString::fromStdString(listtest::AudioFile())});
      list->SelectNode(list->Tree().TopLevel()[0].get());
      ASSERT_TRUE(list->currentIndex().isValid());
    }
    list->clearFocus();
    const QImage unfocused = list->grab().toImage();
    list->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(list->hasFocus());
    const QImage clicked = list->grab().toImage();
    list->clearFocus();
    list->setFocus(Qt::TabFocusReason);
    const QImage tabbed = list->grab().toImage();
    // A focus gained by a click draws differently from one gained by Tab.
    EXPECT_NE(tabbed, clicked);
    list->clearFocus();
    list->setFocus(Qt::MouseFocusReason);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(list.get(), &down);
    EXPECT_EQ(list->grab().toImage(), tabbed) << "a key shows where the focus is";
    list->clearFocus();
    // Losing focus after the key restores the plain image, so no frame stays behind.
    EXPECT_EQ(list->grab().toImage(), unfocused);
  }
}

TEST_F(ConversionList, PopupMenuFollowsTheNodeUnderTheMouse) {
  list->AddFiles({QString::fromStdString(listtest::AudioFile())});
  const auto enabled = [&](const char* name) {
    return list->TreePopupMenu()->findChild<QAction*>(name)->isEnabled();
  };
  // Row 0 is the only entry, the audio file, so the entry actions are enabled but effect and crop
  // are not.
  list->Tree1GetPopupMenu(list->Model()->index(0, 0));
  EXPECT_TRUE(enabled("ChangeProfile1") && enabled("AddClip1") && enabled("Remove2") &&
              enabled("Information2"));
  EXPECT_FALSE(enabled("AddEffect1") || enabled("AddCrop1"));
  // With no selection, the actions on an entry turn off while the list-wide ones stay on.
  list->clearSelection();
  list->Tree1GetPopupMenu(list->Model()->index(0, 0));
  EXPECT_FALSE(enabled("ChangeProfile1") || enabled("Remove2"));
  EXPECT_TRUE(enabled("Clear2") && enabled("CheckAll2") && enabled("UncheckAll2"));
}

}  // namespace
