#pragma once
// Which commands the list allows: recomputed after every change of the list or its selection.
#include <vector>

#include "core/list/entry_tree.h"

namespace vm {

struct TListCommandState {
  bool HasEntries = false;    // Clear, Select All, Check All, Uncheck All
  bool HasSelection = false;  // Remove, Profile, Merge, Information, Add Profile
  bool Effect = false;        // button "Effect" and Tools "Effects"
  bool Clip = false;
  bool Crop = false;
  bool Run = false;  // some checked top-level entry is "Ready"

  bool operator==(const TListCommandState&) const = default;
};

// `selected` in selection order; the first one's top-level entry decides effect, clip and crop.
TListCommandState ListCommandState(const TEntryTree& tree, const std::vector<const TListNode*>& selected);

// The list's pop-up menu for the node under the mouse.
struct TPopupState {
  bool ChangeProfile = false;
  bool AddEffect = false;
  bool AddClip = false;
  bool AddCrop = false;
  bool Remove = false;
  bool Information = false;
  // "Clear", "Check All" and "Uncheck All" are always available.

  bool operator==(const TPopupState&) const = default;
};

TPopupState PopupState(const TListNode* nodeUnderMouse, bool nodeSelected);

}  // namespace vm
