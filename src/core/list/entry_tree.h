#pragma once
// The conversion list's nodes without a window: top-level entries, the files of a merged
// item, option nodes ("Effect", "Clip", "Crop") and their detail lines. Each node owns one
// TTree record.
#include <memory>
#include <string>
#include <vector>

#include "core/catalogue/tree_entry.h"

namespace vm {

enum class TNodeKind { FileEntry, MergedItem, MergedFile, Option, Detail };

inline constexpr const char* kEffectNode = "Effect";
inline constexpr const char* kClipNode = "Clip";
inline constexpr const char* kCropNode = "Crop";

class TListNode {
 public:
  TTree Data;
  bool Checkable = false;
  bool Checked = false;

  TListNode* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TListNode>>& Children() const { return children_; }
  int Level() const;
  int Row() const;  // index among its parent's children (or the top level)
  TNodeKind Kind() const;
  // The top-level node this node belongs to (itself at the top).
  TListNode* TopLevel();
  const TListNode* TopLevel() const;
  bool IsAncestorOf(const TListNode* node) const;

 private:
  friend class TEntryTree;
  TListNode* parent_ = nullptr;
  int row_ = 0;
  std::vector<std::unique_ptr<TListNode>> children_;
};

class TEntryTree {
 public:
  const std::vector<std::unique_ptr<TListNode>>& TopLevel() const { return top_; }
  int TopLevelCount() const { return static_cast<int>(top_.size()); }
  bool Empty() const { return top_.empty(); }

  // A checked top-level file entry.
  TListNode* AddEntry(TTree data);
  // A child of `parent`; option nodes are checked, detail lines and merged files have no box.
  TListNode* AddChild(TListNode* parent, TTree data, bool checkable, bool checked);
  // Replaces the entry's option node of that kind (if any) by a new checked one.
  TListNode* ReplaceOption(TListNode* entry, const std::string& kind);
  TListNode* FindOption(TListNode* entry, const std::string& kind) const;

  // Deletes the nodes with their subtrees; nodes under another given node go with it.
  void Delete(const std::vector<TListNode*>& nodes);
  void Clear() { top_.clear(); }

  // Every node in display order (parents before children).
  std::vector<TListNode*> AllNodes() const;
  // The last node of the tree: the last descendant of the last top-level node.
  TListNode* LastNode() const;

  // Check All / Uncheck All: top-level boxes only, children keep theirs.
  void CheckAllTopLevel(bool checked);

 private:
  std::vector<std::unique_ptr<TListNode>>& SiblingsOf(TListNode* node);
  std::vector<std::unique_ptr<TListNode>> top_;
};

// Ticking an option node switches its entry's flag: "Effect" EffectOn, "Clip" ClipOn, "Crop" CropOn.
void SetOptionFlag(TListNode& option, bool on);

// Removing the selected nodes. Detail lines are never removed by themselves; removed option
// nodes clear their entry's flag. A file of a merged item with fewer than three children
// (its files and its "Effect" node) refuses the whole command: returns false and changes nothing.
// Otherwise returns the nodes to delete.
bool PrepareRemoval(const std::vector<TListNode*>& selected, std::vector<TListNode*>& toDelete);

// The file the preview shows for a node: a merged item's first file, a merged file itself,
// else the node's top-level entry.
std::string PreviewFileOf(const TListNode& node);

}  // namespace vm
