/*
 * Holds the conversion list as a tree of owned nodes: each node owns its children through
 * unique_ptr and keeps a raw pointer to its parent and its index among its siblings. Level and
 * Kind are worked out from the parent chain on each call, so a node's kind follows from its depth
 * and its parent's merged flag. The free functions build the removal, option flag and preview
 * rules on Kind.
 */
#include "core/list/entry_tree.h"

#include <algorithm>

namespace vm {

int TListNode::Level() const {
  int level = 0;
  // Counts parents up to the top: 0 for a top-level entry, 1 for its options or merged files, 2 or
  // more for detail lines.
  for (const TListNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

TListNode* TListNode::TopLevel() {
  TListNode* node = this;
  while (node->parent_) node = node->parent_;
  return node;
}

const TListNode* TListNode::TopLevel() const {
  return const_cast<TListNode*>(this)->TopLevel();
}

bool TListNode::IsAncestorOf(const TListNode* node) const {
  // Starts at the node's parent, so a node is never its own ancestor; a null node has none.
  for (const TListNode* p = node ? node->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

TNodeKind TListNode::Kind() const {
  switch (Level()) {
    case 0:
      return Data.IsMerged ? TNodeKind::MergedItem : TNodeKind::FileEntry;
    case 1:
      // Option nodes carry no path; a merged item's files carry theirs.
      return parent_->Data.IsMerged && !Data.FilePath.empty() ? TNodeKind::MergedFile : TNodeKind::Option;
    default:
      return TNodeKind::Detail;
  }
}

int TListNode::Row() const {
  return row_;
}

TListNode* TEntryTree::AddEntry(TTree data) {
  auto node = std::make_unique<TListNode>();
  node->Data = std::move(data);
  node->Checkable = true;
  node->Checked = true;
  // Rows equal the vector index only because nodes are appended at the end and Delete renumbers.
  node->row_ = static_cast<int>(top_.size());
  top_.push_back(std::move(node));
  return top_.back().get();
}

TListNode* TEntryTree::AddChild(TListNode* parent, TTree data, bool checkable, bool checked) {
  auto node = std::make_unique<TListNode>();
  node->Data = std::move(data);
  node->Checkable = checkable;
  // A node without a box is always unchecked, whatever `checked` says.
  node->Checked = checkable && checked;
  node->parent_ = parent;
  node->row_ = static_cast<int>(parent->children_.size());
  parent->children_.push_back(std::move(node));
  return parent->children_.back().get();
}

TListNode* TEntryTree::FindOption(TListNode* entry, const std::string& kind) const {
  for (const auto& child : entry->children_)
    if (child->Kind() == TNodeKind::Option && child->Data.FileName == kind) return child.get();
  return nullptr;
}

TListNode* TEntryTree::ReplaceOption(TListNode* entry, const std::string& kind) {
  if (TListNode* old = FindOption(entry, kind)) Delete({old});
  TTree data;
  data.FileName = kind;
  return AddChild(entry, std::move(data), true, true);
}

std::vector<std::unique_ptr<TListNode>>& TEntryTree::SiblingsOf(TListNode* node) {
  return node->parent_ ? node->parent_->children_ : top_;
}

void TEntryTree::Delete(const std::vector<TListNode*>& nodes) {
  // A node under another deleted node goes with its ancestor.
  std::vector<TListNode*> roots;
  for (TListNode* n : nodes) {
    // Dropping nodes whose ancestor is also given keeps an erase from reaching a node already
    // destroyed with its ancestor's subtree; duplicates in `nodes` are kept once.
    const bool covered =
        std::any_of(nodes.begin(), nodes.end(), [n](TListNode* o) { return o->IsAncestorOf(n); });
    if (!covered && std::find(roots.begin(), roots.end(), n) == roots.end()) roots.push_back(n);
  }
  std::vector<std::vector<std::unique_ptr<TListNode>>*> touched;
  for (TListNode* n : roots) {
    auto& siblings = SiblingsOf(n);
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(), [n](const auto& p) { return p.get() == n; }),
        siblings.end());
    if (std::find(touched.begin(), touched.end(), &siblings) == touched.end()) touched.push_back(&siblings);
  }
  // Rows are renumbered only in the sibling lists that lost a node.
  for (auto* siblings : touched)
    for (std::size_t i = 0; i < siblings->size(); ++i) (*siblings)[i]->row_ = static_cast<int>(i);
}

std::vector<TListNode*> TEntryTree::AllNodes() const {
  std::vector<TListNode*> out;
  std::vector<TListNode*> stack;
  // Pushing in reverse makes the first top-level node and each first child pop first, which gives
  // parents before children in display order.
  for (auto it = top_.rbegin(); it != top_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    TListNode* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

TListNode* TEntryTree::LastNode() const {
  if (top_.empty()) return nullptr;
  TListNode* n = top_.back().get();
  while (!n->children_.empty()) n = n->children_.back().get();
  return n;
}

void TEntryTree::CheckAllTopLevel(bool checked) {
  for (auto& n : top_) n->Checked = checked;
}

void SetOptionFlag(TListNode& option, bool on) {
  if (option.Kind() != TNodeKind::Option) return;
  TTree& entry = option.Parent()->Data;
  const std::string& kind = option.Data.FileName;
  if (kind == kEffectNode)
    entry.EffectOn = on;
  else if (kind == kClipNode)
    entry.ClipOn = on;
  else if (kind == kCropNode)
    entry.CropOn = on;
}

bool PrepareRemoval(const std::vector<TListNode*>& selected, std::vector<TListNode*>& toDelete) {
  toDelete.clear();
  // The merged-item test is made for every selected file before anything changes.
  for (TListNode* n : selected)
    if (n->Kind() == TNodeKind::MergedFile && n->Parent()->Children().size() < 3) return false;
  for (TListNode* n : selected) {
    // Detail nodes are skipped here but still go when their option or entry is deleted, with its
    // subtree.
    if (n->Kind() == TNodeKind::Detail) continue;
    if (n->Kind() == TNodeKind::Option) SetOptionFlag(*n, false);
    toDelete.push_back(n);
  }
  return true;
}

std::string PreviewFileOf(const TListNode& node) {
  if (node.Kind() == TNodeKind::MergedItem)
    return node.Children().empty() ? std::string() : node.Children().front()->Data.FilePath;
  const TListNode* top = node.TopLevel();
  // Under a merged item each merged file previews itself; an option node there carries no path and
  // yields an empty text.
  if (top->Data.IsMerged) return node.Data.FilePath;
  return top->Data.FilePath;
}

}  // namespace vm
