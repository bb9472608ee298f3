#pragma once
// A file's own edits (clip, crop, effects), which stay with it when it goes into a merged item.
#include "core/catalogue/tree_entry.h"

namespace vm {

void CopyClipAndCrop(const TTree& from, TTree& to);
void CopyEffects(const TTree& from, TTree& to);
void CopyEntryEdits(const TTree& from, TTree& to);  // both

}  // namespace vm
