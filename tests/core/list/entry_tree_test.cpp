/*
 * Exercises the list tree that holds conversion entries. Entries are added at the top level,
 * option nodes (clip, crop, effect) are hung under them with ReplaceOption, and detail lines and
 * merged files go in with AddChild. The tests check the node kind each position gets, which nodes
 * can be checked, and what the preview shows. Removal is two steps in a fixed order:
 * PrepareRemoval validates the selection, clears option flags and trims the list, then Delete
 * removes the nodes. The last two tests cover the command and popup states worked out from the
 * tree and the selection.
 */
#include <gtest/gtest.h>

#include "core/list/entry_tree.h"
#include "core/list/list_rules.h"

namespace {

using vm::TEntryTree;
using vm::TListNode;
using vm::TNodeKind;
using vm::TTree;

TTree Entry(const std::string& path, bool video = true) {
  TTree t;
  t.FilePath = path;
  // rfind returns the last '/'. With none it returns npos, and npos + 1 wraps to 0, so a name such
  // as "Merged Item 1" keeps its whole text as FileName.
  t.FileName = path.substr(path.rfind('/') + 1);
  t.HasVideo = video;
  // "---" is not "Ready", so Run in ListCommandState stays off until a test sets "Ready" itself.
  t.State = "---";
  return t;
}

TListNode* Detail(TEntryTree& tree, TListNode* option, const std::string& text) {
  TTree d;
  d.FileName = text;
  // A child of an option node becomes a Detail node, and its text is carried in FileName.
  return tree.AddChild(option, d, false, false);
}

// A merged item with `files` files and an "Effect" node.
TListNode* Merged(TEntryTree& tree, int files) {
  TTree m = Entry("Merged Item 1");
  m.IsMerged = true;
  TListNode* item = tree.AddEntry(m);
  // The files sit directly under the merged item, which makes each of them a MergedFile node.
  for (int i = 0; i < files; ++i)
    tree.AddChild(item, Entry("/m/f" + std::to_string(i) + ".avi"), false, false);
  return item;
}

TEST(EntryTree, NodeKindsAndLevels) {
  TEntryTree tree;
  TListNode* file = tree.AddEntry(Entry("/a/clip.avi"));
  TListNode* clip = tree.ReplaceOption(file, vm::kClipNode);
  TListNode* line = Detail(tree, clip, "StartTime = 00:00:10.000");
  TListNode* merged = Merged(tree, 2);
  EXPECT_EQ(file->Kind(), TNodeKind::FileEntry);
  EXPECT_EQ(clip->Kind(), TNodeKind::Option);
  EXPECT_EQ(line->Kind(), TNodeKind::Detail);
  EXPECT_EQ(merged->Kind(), TNodeKind::MergedItem);
  EXPECT_EQ(merged->Children()[0]->Kind(), TNodeKind::MergedFile);
  EXPECT_TRUE(file->Checked && file->Checkable);
  EXPECT_TRUE(clip->Checked && clip->Checkable);
  EXPECT_FALSE(line->Checkable);
  EXPECT_FALSE(merged->Children()[0]->Checkable);
  // LastNode is the last node of the walk, the merged item's second file, not the merged item
  // itself.
  EXPECT_EQ(tree.LastNode(), merged->Children()[1].get());
  // The preview shows the entry's file for its option nodes, a merged file itself and the
  // merged item's first file.
  EXPECT_EQ(vm::PreviewFileOf(*line), "/a/clip.avi");
  EXPECT_EQ(vm::PreviewFileOf(*merged), "/m/f0.avi");
  EXPECT_EQ(vm::PreviewFileOf(*merged->Children()[1]), "/m/f1.avi");
}

TEST(EntryTree, ANewOptionNodeReplacesTheOld) {
  TEntryTree tree;
  TListNode* file = tree.AddEntry(Entry("/a/clip.avi"));
  // The first crop node gets a detail line, so the test can see that line leave together with its
  // node.
  Detail(tree, tree.ReplaceOption(file, vm::kCropNode), "Left = 4");
  TListNode* second = tree.ReplaceOption(file, vm::kCropNode);
  ASSERT_EQ(file->Children().size(), 1u);
  EXPECT_EQ(file->Children()[0].get(), second);
  EXPECT_TRUE(second->Children().empty());
}

TEST(EntryTree, CheckingAnOptionNodeSwitchesItsFlag) {
  TEntryTree tree;
  TListNode* file = tree.AddEntry(Entry("/a/clip.avi"));
  file->Data.Brightness = 20;
  TListNode* effect = tree.ReplaceOption(file, vm::kEffectNode);
  // Unchecking the effect node clears EffectOn on the parent entry's data, not on the option node.
  vm::SetOptionFlag(*effect, false);
  EXPECT_FALSE(file->Data.EffectOn);
  EXPECT_EQ(file->Data.Brightness, 20);  // values kept
  vm::SetOptionFlag(*effect, true);
  EXPECT_TRUE(file->Data.EffectOn);
  tree.CheckAllTopLevel(false);
  EXPECT_FALSE(file->Checked);
  EXPECT_TRUE(effect->Checked);  // children keep theirs
}

TEST(Removal, ClipAndCropNodesClearTheirFlagsDetailLinesStay) {
  TEntryTree tree;
  TListNode* file = tree.AddEntry(Entry("/a/clip.avi"));
  file->Data.ClipOn = file->Data.CropOn = true;
  TListNode* clip = tree.ReplaceOption(file, vm::kClipNode);
  TListNode* crop = tree.ReplaceOption(file, vm::kCropNode);
  TListNode* line = Detail(tree, clip, "StartTime = 00:00:10.000");
  std::vector<TListNode*> toDelete;
  // The detail line is left out of toDelete because its clip node already takes it. The flags are
  // cleared here, before any Delete.
  ASSERT_TRUE(vm::PrepareRemoval({clip, line, crop}, toDelete));
  EXPECT_EQ(toDelete, (std::vector<TListNode*>{clip, crop}));
  EXPECT_FALSE(file->Data.ClipOn);
  EXPECT_FALSE(file->Data.CropOn);
  // Delete receives only what PrepareRemoval kept, so the file ends with no children and stays as
  // the one top-level entry.
  tree.Delete(toDelete);
  EXPECT_TRUE(file->Children().empty());
  EXPECT_EQ(tree.TopLevelCount(), 1);
}

TEST(Removal, AFileOfASmallMergedItemRefusesTheWholeCommand) {
  struct Case {
    int files;
    bool removed;
  };
  // A merged item of two files refuses to lose one of them; one of three may go.
  for (const Case c : {Case{2, false}, Case{3, true}}) {
    TEntryTree tree;
    TListNode* file = tree.AddEntry(Entry("/a/clip.avi"));
    file->Data.ClipOn = true;
    TListNode* clip = tree.ReplaceOption(file, vm::kClipNode);
    TListNode* merged = Merged(tree, c.files);
    std::vector<TListNode*> toDelete;
    // The clip node comes first in the walk, yet nothing changes when the command is refused.
    EXPECT_EQ(vm::PrepareRemoval({clip, merged->Children()[0].get()}, toDelete), c.removed) << c.files;
    // ClipOn survives only in the refused case, so PrepareRemoval changes no entry until it has
    // accepted every node in the selection.
    EXPECT_EQ(file->Data.ClipOn, !c.removed) << c.files;
  }
}

TEST(Removal, NodesUnderADeletedNodeGoWithIt) {
  TEntryTree tree;
  TListNode* a = tree.AddEntry(Entry("/a/a.avi"));
  TListNode* clip = tree.ReplaceOption(a, vm::kClipNode);
  TListNode* b = tree.AddEntry(Entry("/a/b.avi"));
  // The child comes before its parent in the list. Delete still removes both, and b moves up to
  // row 0.
  tree.Delete({clip, a});
  ASSERT_EQ(tree.TopLevelCount(), 1);
  EXPECT_EQ(tree.TopLevel()[0].get(), b);
  EXPECT_EQ(b->Row(), 0);
}

TEST(ListRules, CommandsFollowTheSelectionAndTheEntries) {
  TEntryTree tree;
  // An empty tree with no selection gives the all-default state.
  EXPECT_EQ(vm::ListCommandState(tree, {}), vm::TListCommandState{});
  TListNode* audio = tree.AddEntry(Entry("/a/tone.wav", false));
  TListNode* video = tree.AddEntry(Entry("/a/clip.avi"));
  TListNode* merged = Merged(tree, 2);
  TListNode* clip = tree.ReplaceOption(video, vm::kClipNode);

  vm::TListCommandState s = vm::ListCommandState(tree, {});
  EXPECT_TRUE(s.HasEntries);
  EXPECT_FALSE(s.HasSelection || s.Effect || s.Clip || s.Crop || s.Run);

  s = vm::ListCommandState(tree, {audio, video});  // the first selected decides
  EXPECT_TRUE(s.HasSelection && s.Clip);
  EXPECT_FALSE(s.Effect || s.Crop);
  // An option node counts as its entry, so the clip node of the video entry enables all three
  // commands.
  s = vm::ListCommandState(tree, {clip});
  EXPECT_TRUE(s.Effect && s.Clip && s.Crop);
  // A file inside a merged item enables none of them.
  s = vm::ListCommandState(tree, {merged->Children()[0].get()});
  EXPECT_FALSE(s.Effect || s.Clip || s.Crop);

  // Run: some checked top-level entry is "Ready".
  video->Data.State = "Ready";
  EXPECT_TRUE(vm::ListCommandState(tree, {}).Run);
  video->Checked = false;
  // An unchecked entry gives no Run even when it is "Ready".
  EXPECT_FALSE(vm::ListCommandState(tree, {}).Run);
  video->Data.State = "Done";
  video->Checked = true;
  // A checked entry in any other state, here "Done", gives no Run either.
  EXPECT_FALSE(vm::ListCommandState(tree, {}).Run);
}

TEST(ListRules, PopupItems) {
  TEntryTree tree;
  TListNode* audio = tree.AddEntry(Entry("/a/tone.wav", false));
  TListNode* video = tree.AddEntry(Entry("/a/clip.avi"));
  TListNode* clip = tree.ReplaceOption(video, vm::kClipNode);
  TListNode* merged = Merged(tree, 2);
  using P = vm::TPopupState;
  // When the second argument is false, or the node is null, every popup flag stays off.
  EXPECT_EQ(vm::PopupState(video, false), P{});
  EXPECT_EQ(vm::PopupState(nullptr, true), P{});
  EXPECT_EQ(vm::PopupState(video, true), (P{true, true, true, true, true, true}));
  EXPECT_EQ(vm::PopupState(clip, true), (P{true, true, true, true, true, true}));
  // The audio-only entry differs from the video entry in the second and fourth flags.
  EXPECT_EQ(vm::PopupState(audio, true), (P{true, false, true, false, true, true}));
  // The merged item drops the third, fourth and sixth flags.
  EXPECT_EQ(vm::PopupState(merged, true), (P{true, true, false, false, true, false}));
}

}  // namespace
