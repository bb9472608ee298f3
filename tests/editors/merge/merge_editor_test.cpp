// The merge editor: its lists without a window, the window's buttons and renaming, and the
// conversion list it rebuilds on OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "editors/merge/merge_rebuild.h"
#include "editors/merge/merge_window.h"
#include "service/service_test_app.h"

namespace {

using Lines = std::vector<std::string>;

// The two string groups that the merge lists keep in step with their merged items: one holds the
// paths of each item's files, the other their identifiers. The tests read them back after Merge,
// Split and the moves.
struct Groups {
  vm::TStringGroups paths, ids;
};

// Sends only a key press, with no release. sendEvent delivers it synchronously, so the widget's
// handler has already run when Press returns.
void Press(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// Available files a.avi (id 1), b.avi (2), c.mp3 (3).
struct ListsTest : ::testing::Test {
  Groups g;
  vm::TMergeLists lists{g.paths, g.ids};
  // The identifier for the next merged item. Merge consumes it and counts it up.
  int nextId = 10;
  void SetUp() override {
    lists.AddAvailable("/v/a.avi", 1);
    lists.AddAvailable("/v/b.avi", 2);
    lists.AddAvailable("/v/c.mp3", 3);
  }
};

TEST_F(ListsTest, MergingTakesTheSelectedFilesInListOrderAndNamesTheItem) {
  // The rows are chosen in the order 2, 0, but the files are taken in list order, a.avi then
  // c.mp3. The return value is the new item's row.
  EXPECT_EQ(lists.Merge({2, 0}, nextId), 0);
  EXPECT_EQ(lists.ListBox2, Lines{"Merged Item 1"});
  EXPECT_EQ(lists.ListBox22, Lines{"10"});
  EXPECT_EQ(nextId, 11);
  EXPECT_EQ(lists.ListBox3, (Lines{"/v/a.avi", "/v/c.mp3"}));
  EXPECT_EQ(lists.ListBox33, (Lines{"1", "3"}));
  EXPECT_EQ(g.paths, vm::TStringGroups{lists.ListBox3});
  EXPECT_EQ(lists.ListBox1, Lines{"/v/b.avi"});
  EXPECT_EQ(lists.ListBox11, Lines{"2"});
  // With a single chosen row nothing is merged, and -1 comes back.
  EXPECT_EQ(lists.Merge({0}, nextId), -1);  // one file is no merge
}

TEST_F(ListsTest, SplitGivesTheFilesBackAndTheNextNameCountsOn) {
  lists.Merge({0, 1}, nextId);
  // The split files are appended after the file that stayed, giving ids 3, 1, 2. With no merged
  // item left, Current is -1.
  lists.Split(0);
  EXPECT_TRUE(lists.ListBox2.empty());
  EXPECT_TRUE(g.paths.empty());
  EXPECT_EQ(lists.ListBox11, (Lines{"3", "1", "2"}));  // they keep their identifiers
  EXPECT_EQ(lists.Current(), -1);
  lists.Merge({0, 1}, nextId);
  // Naming continues from the counter instead of reusing "Merged Item 1". The second merge takes
  // rows 0 and 1, which are now c.mp3 and a.avi.
  EXPECT_EQ(lists.ListBox2, Lines{"Merged Item 2"});
  // A name in use is skipped.
  lists.Rename(0, "Merged Item 3");
  lists.AddAvailable("/v/d.avi", 4);
  lists.AddAvailable("/v/e.avi", 5);
  // Rows 1 and 2 of the available list [b, d, e] are d.avi and e.avi. The next name would be
  // "Merged Item 3", which the rename already holds, so it becomes "Merged Item 4".
  lists.Merge({1, 2}, nextId);
  EXPECT_EQ(lists.ListBox2, (Lines{"Merged Item 3", "Merged Item 4"}));
}

TEST_F(ListsTest, MovingInOutUpAndDownKeepsTheGroupInStep) {
  lists.Merge({0, 1}, nextId);
  // MoveIn appends the chosen available file, c.mp3 with id 3, to the end of the current item's
  // files.
  lists.MoveIn({0});
  EXPECT_EQ(lists.ListBox33, (Lines{"1", "2", "3"}));
  EXPECT_TRUE(lists.MoveUp(1));  // "Move Up" on the second file makes it the first
  EXPECT_EQ(lists.ListBox33, (Lines{"2", "1", "3"}));
  // The first row cannot move up, and on the next line the last row cannot move down. Both calls
  // return false and change nothing.
  EXPECT_FALSE(lists.MoveUp(0));
  EXPECT_FALSE(lists.MoveDown(2));
  EXPECT_TRUE(lists.MoveOut(2));
  // The id group follows the file moves: the swap gave 2, 1, 3, and moving out row 2 leaves 2, 1.
  EXPECT_EQ(g.ids, (vm::TStringGroups{Lines{"2", "1"}}));
  EXPECT_FALSE(lists.MoveOut(0));  // a merged item keeps two files
  EXPECT_EQ(lists.ListBox11, Lines{"3"});
}

// Describes files by name: ".mp3" has sound only, the others 2 s of 320x240 video.
bool Describe(const std::string& path, vm::TTree& e) {
  e.HasVideo = path.substr(path.size() - 4) != ".mp3";
  e.HasAudio = true;
  e.Duration = 2000000;
  e.SourceWidth = e.HasVideo ? 320 : 0;
  e.SourceHeight = e.HasVideo ? 240 : 0;
  return path.find("gone") == std::string::npos;
}

// The "Custom" profile and "Ready" state mark an entry the rebuild left untouched. Rebuilt entries
// show "---" instead.
vm::TTree FileEntry(const std::string& path, int id) {
  vm::TTree e;
  e.FilePath = e.OutputBase = path;
  e.ID = id;
  e.ProfileName = "Custom";
  e.State = "Ready";
  return e;
}

TEST(MergeRebuild, MergedFilesLeaveTheOthersStayAndItemsComeLast) {
  vm::TEntryTree tree;
  for (int id : {1, 2, 3}) tree.AddEntry(FileEntry("/v/" + std::to_string(id) + ".avi", id));
  Groups g;
  vm::TMergeLists lists(g.paths, g.ids);
  for (int id : {1, 2, 3}) lists.AddAvailable("/v/" + std::to_string(id) + ".avi", id);
  int nextId = 10;
  // Merging rows 0 and 2 takes 1.avi and 3.avi. Entry 2 is not merged and stays at the top level
  // ahead of the new item.
  lists.Merge({0, 2}, nextId);
  vm::TMergeRebuild rebuild(tree, nextId, Describe);
  const std::vector<vm::TListNode*> added = rebuild.Apply(lists, {});
  ASSERT_EQ(tree.TopLevelCount(), 2);
  EXPECT_EQ(tree.TopLevel()[0]->Data.ID, 2);
  EXPECT_EQ(tree.TopLevel()[0]->Data.ProfileName, "Custom");  // its place and settings kept
  const vm::TListNode* item = tree.TopLevel()[1].get();
  EXPECT_EQ(added, std::vector<vm::TListNode*>{const_cast<vm::TListNode*>(item)});
  EXPECT_EQ(item->Data.FilePath, "Merged Item 1");
  EXPECT_EQ(item->Data.OutputBase, "Merged Item 1");
  EXPECT_TRUE(item->Data.IsMerged);
  EXPECT_TRUE(item->Checked);
  // The item takes id 10, and its two files take the following ids, so the first file gets 11.
  EXPECT_EQ(item->Data.ID, 10);
  EXPECT_EQ(item->Data.State, "---");
  // The item's duration is the sum of its files' durations: 2 s + 2 s is 4000000 µs, shown as
  // 00:00:04.
  EXPECT_EQ(item->Data.Duration, 4000000);
  EXPECT_EQ(item->Data.DurationText, "00:00:04");
  EXPECT_TRUE(item->Data.HasVideo);
  ASSERT_EQ(item->Children().size(), 2u);
  EXPECT_EQ(item->Children()[0]->Data.FilePath, "/v/1.avi");
  EXPECT_EQ(item->Children()[1]->Data.FilePath, "/v/3.avi");
  EXPECT_EQ(item->Children()[0]->Data.ID, 11);  // the files get new identifiers
  EXPECT_EQ(item->Children()[0]->Kind(), vm::TNodeKind::MergedFile);
}

TEST(MergeRebuild, MergedFilesKeepTheirOwnEdits) {
  vm::TEntryTree tree;
  vm::TTree cut = FileEntry("/v/1.avi", 1);
  cut.ClipOn = true;
  cut.ClipStart = 500000;
  cut.ClipEnd = 1500000;
  cut.CropOn = true;
  cut.EdgeRight = 160;
  cut.EdgeBottom = 120;
  cut.EffectOn = true;
  cut.Brightness = 40;
  tree.AddEntry(cut);
  tree.AddEntry(FileEntry("/v/2.avi", 2));
  Groups g;
  vm::TMergeLists lists(g.paths, g.ids);
  for (int id : {1, 2}) lists.AddAvailable("/v/" + std::to_string(id) + ".avi", id);
  int nextId = 10;
  lists.Merge({0, 1}, nextId);
  vm::TMergeRebuild(tree, nextId, Describe).Apply(lists, {});
  ASSERT_EQ(tree.TopLevelCount(), 1);
  const vm::TListNode* item = tree.TopLevel()[0].get();
  ASSERT_EQ(item->Children().size(), 2u);
  const vm::TTree& first = item->Children()[0]->Data;
  EXPECT_TRUE(first.ClipOn && first.CropOn && first.EffectOn);
  EXPECT_EQ(first.ClipStart, 500000);
  EXPECT_EQ(first.EdgeRight, 160);
  EXPECT_EQ(first.Brightness, 40);
  EXPECT_FALSE(item->Children()[1]->Data.CropOn);
  // The clip runs from 500000 to 1500000, a span of 1000000 µs. The second file contributes its
  // full 2000000.
  EXPECT_EQ(item->Data.Duration, 1000000 + 2000000);  // the clipped file adds its section
}

TEST(MergeRebuild, VideoFollowsTheFilesAndSplitFilesKeepTheirIds) {
  vm::TEntryTree tree;
  Groups g;
  vm::TMergeLists lists(g.paths, g.ids);
  int nextId = 10;
  // Opened on a list with one merged item of a video and a sound file, and two sound files.
  vm::TTree saved;
  saved.ID = 5;
  saved.FilePath = saved.OutputBase = "Merged Item 1";
  saved.IsMerged = true;
  saved.ProfileName = "MP4";
  saved.VideoBitrate = 8000000;
  saved.EffectOn = true;
  saved.Brightness = 3;
  // Adds a merged item as loaded from a saved list, with its files' paths and identifier strings.
  // Its id of 5 matches the saved entry handed to Apply.
  lists.AddMergedItem("Merged Item 1", 5, {"/v/x.avi", "/v/y.mp3"}, {"7", "8"});
  lists.AddAvailable("/v/p.mp3", 1);
  lists.AddAvailable("/v/q.mp3", 2);
  lists.Merge({0, 1}, nextId);
  lists.Rename(0, "Trip");
  vm::TMergeRebuild rebuild(tree, nextId, Describe);
  // Only the newly merged item is returned as added. The saved item is rebuilt in place with its
  // profile, state and effect settings.
  const std::vector<vm::TListNode*> added = rebuild.Apply(lists, {saved});
  ASSERT_EQ(tree.TopLevelCount(), 2);
  const vm::TTree& kept = tree.TopLevel()[0]->Data;
  EXPECT_EQ(kept.FilePath, "Trip");
  EXPECT_EQ(kept.OutputBase, "Merged Item 1");  // joined under the name it was made with
  EXPECT_EQ(kept.State, "Ready");
  EXPECT_EQ(kept.ProfileName, "MP4");
  // 8000000 bit/s over 4 s is 4000000 bytes, which shows as 4.00 MB.
  EXPECT_EQ(kept.EstimatedSize, "4.00 MB");  // recomputed from the files' 4 s
  EXPECT_TRUE(kept.HasVideo);                // a video and a sound file
  EXPECT_EQ(kept.SourceWidth, 320);
  ASSERT_EQ(tree.TopLevel()[0]->Children().size(), 3u);  // two files and the "Effect" node
  EXPECT_EQ(tree.TopLevel()[0]->Children()[2]->Data.FileName, "Effect");
  EXPECT_EQ(tree.TopLevel()[0]->Children()[2]->Children()[0]->Data.FileName, "Brightness = 3");
  EXPECT_FALSE(tree.TopLevel()[1]->Data.HasVideo);  // two sound files
  EXPECT_EQ(added.size(), 1u);

  // Split in a later opening: both files come back as entries with their identifiers.
  vm::TMergeLists again(g.paths, g.ids);
  // The new lists share g with the earlier ones, so the groups left behind by the first opening
  // are cleared before the saved item is added.
  again.Clear();
  again.AddMergedItem("Merged Item 2", 10, {"/v/p.mp3", "/v/q.mp3"}, {"1", "2"});
  again.Split(0);
  vm::TEntryTree tree2;
  const std::vector<vm::TListNode*> back = vm::TMergeRebuild(tree2, nextId, Describe).Apply(again, {});
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->Data.ID, 1);
  EXPECT_EQ(back[1]->Data.ID, 2);
  EXPECT_EQ(back[0]->Data.FilePath, "/v/p.mp3");
  // The split files come back as new entries in an empty tree. They keep their saved identifiers
  // and get the "---" state.
  EXPECT_EQ(back[0]->Data.State, "---");
}

TEST(MergeWindow, ButtonsFollowTheSelectionAndRenamingWorksInPlace) {
  vmtest::WidgetApp();
  Groups g;
  int nextId = 20;
  vm::TForm_Merge form(g.paths, g.ids, nextId);
  for (int i = 0; i < 3; ++i) form.Lists().AddAvailable("/v/" + std::to_string(i) + ".avi", i);
  form.show();
  EXPECT_EQ(form.ListBox1->count(), 3);
  // Merge is enabled as soon as at least two files are available, whether or not any are selected.
  EXPECT_TRUE(form.button_merge->isEnabled());  // two or more files, chosen or not
  EXPECT_FALSE(form.button_split->isEnabled());
  form.ListBox1->item(0)->setSelected(true);
  EXPECT_TRUE(form.button_merge->isEnabled());
  form.ListBox1->item(1)->setSelected(true);
  EXPECT_TRUE(form.button_merge->isEnabled());
  form.button_merge->click();
  EXPECT_EQ(form.ListBox2->count(), 1);
  EXPECT_EQ(form.ListBox2->currentRow(), 0);
  EXPECT_TRUE(form.button_split->isEnabled());
  // After the merge only one available file is left, so Merge becomes disabled, and the new item
  // is current, so Split is enabled.
  EXPECT_FALSE(form.button_merge->isEnabled());
  EXPECT_EQ(form.ListBox3->count(), 2);

  form.ListBox3->setCurrentRow(1);
  EXPECT_TRUE(form.Button_up->isEnabled());
  EXPECT_FALSE(form.button_down->isEnabled());
  // The move-out button stays disabled because a merged item must keep at least two files.
  EXPECT_FALSE(form.GlimButton2->isEnabled());  // two files stay
  form.Button_up->click();
  EXPECT_EQ(form.ListBox3->item(0)->text(), "/v/1.avi");
  EXPECT_EQ(form.ListBox3->currentRow(), 0);
  EXPECT_FALSE(form.Button_up->isEnabled());
  EXPECT_TRUE(form.button_down->isEnabled());

  // The focus handler is called directly, so the move buttons follow the available list.
  form.ListBox1Enter();
  form.ListBox1->setCurrentRow(0);
  EXPECT_TRUE(form.GlimButton_1->isEnabled());
  form.GlimButton_1->click();
  EXPECT_EQ(form.ListBox3->count(), 3);
  EXPECT_EQ(form.ListBox1->count(), 0);
  EXPECT_FALSE(form.GlimButton_1->isEnabled());
  form.ListBox3->setCurrentRow(2);
  EXPECT_TRUE(form.GlimButton2->isEnabled());
  form.GlimButton2->click();
  EXPECT_EQ(form.ListBox1->count(), 1);
  EXPECT_FALSE(form.GlimButton2->isEnabled());

  // F2 on the merged item renames it in place; Enter in the edit takes the name.
  form.ListBox2Enter();
  form.ListBox2->setCurrentRow(0);
  Press(form.ListBox2, Qt::Key_F2);
  ASSERT_TRUE(form.Edit1->isVisible());
  EXPECT_EQ(form.Edit1->text(), "Merged Item 1");
  form.Edit1->setText("Trip");
  Press(form.Edit1, Qt::Key_Return);
  EXPECT_FALSE(form.Edit1->isVisible());
  EXPECT_EQ(form.ListBox2->item(0)->text(), "Trip");
  EXPECT_EQ(form.Lists().ListBox2, Lines{"Trip"});
  EXPECT_TRUE(form.isVisible());  // Enter did not press OK
  // The renamed item stays chosen: Split and F2 work on it at once.
  EXPECT_TRUE(form.ListBox2->item(0)->isSelected());
  EXPECT_TRUE(form.button_split->isEnabled());
  Press(form.ListBox2, Qt::Key_F2);
  ASSERT_TRUE(form.Edit1->isVisible());
  // Leaving the edit commits its text as well. Here the text is unchanged, so the name stays
  // "Trip".
  form.Edit1Exit();
  EXPECT_EQ(form.Lists().ListBox2, Lines{"Trip"});

  form.ListBox2ListBoxDblClick();
  ASSERT_TRUE(form.Edit1->isVisible());
  form.Edit1->setText("");
  form.Edit1Exit();
  EXPECT_EQ(form.Lists().ListBox2, Lines{""});  // any text is a name

  // Split is enabled and the row is set current by hand before clicking, so the click reaches the
  // split handler.
  form.button_split->setEnabled(true);
  form.ListBox2->setCurrentRow(0);
  form.button_split->click();
  EXPECT_EQ(form.ListBox2->count(), 0);
  EXPECT_EQ(form.ListBox1->count(), 3);
  EXPECT_FALSE(form.button_split->isEnabled());
  // Only the single merge took an identifier, 20. Splitting gives none back.
  EXPECT_EQ(nextId, 21);
}

TEST(MergeWindow, MergeWithoutAChoiceTakesAllTheFiles) {
  vmtest::WidgetApp();
  Groups g;
  int nextId = 20;
  vm::TForm_Merge form(g.paths, g.ids, nextId);
  for (int i = 0; i < 2; ++i) form.Lists().AddAvailable("/v/" + std::to_string(i) + ".avi", i);
  form.show();
  ASSERT_TRUE(form.button_merge->isEnabled());
  // With nothing selected, Merge takes every available file in list order.
  form.button_merge->click();
  EXPECT_EQ(form.Lists().ListBox3, (Lines{"/v/0.avi", "/v/1.avi"}));
  EXPECT_EQ(form.ListBox1->count(), 0);
  EXPECT_FALSE(form.button_merge->isEnabled());
}

}  // namespace
