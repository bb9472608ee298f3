/*
 * Works out which list commands and pop-up items are enabled from the tree and the selection; both
 * functions read only top-level entry data, so a selected option or detail node answers for its
 * entry.
 */
#include "core/list/list_rules.h"

namespace vm {

TListCommandState ListCommandState(const TEntryTree& tree, const std::vector<const TListNode*>& selected) {
  TListCommandState s;
  s.HasEntries = !tree.Empty();
  for (const auto& top : tree.TopLevel())
    if (top->Checked && (top->Data.State == "Ready" || top->Data.State == "Failed")) s.Run = true;
  if (selected.empty()) return s;
  s.HasSelection = true;
  const TTree& entry = selected.front()->TopLevel()->Data;
  s.Effect = entry.HasVideo && !entry.IsMerged;
  s.Crop = entry.HasVideo && !entry.IsMerged;
  s.Clip = !entry.IsMerged;
  return s;
}

TPopupState PopupState(const TListNode* node, bool nodeSelected) {
  TPopupState s;
  if (!node || !nodeSelected) return s;
  s.ChangeProfile = s.AddEffect = s.AddClip = s.AddCrop = s.Remove = s.Information = true;
  // The rules speak of the entry, so an option node or detail line answers for its entry.
  const TTree& entry = node->TopLevel()->Data;
  if (entry.IsMerged) s.AddClip = s.AddCrop = s.Information = false;
  if (!entry.HasVideo) s.AddEffect = s.AddCrop = false;
  return s;
}

}  // namespace vm
