#pragma once
// What the merge editor's OK does to the conversion list: the files that went into merged
// items leave it, the files that came back return as entries with their identifiers, and each
// merged item becomes a top-level entry with its files as children.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/list/entry_tree.h"
#include "editors/merge/merge_lists.h"

namespace vm {

class TMergeRebuild {
 public:
  // Fills a file's described fields (duration and size texts, stream facts); false when it
  // cannot be read.
  using TDescribe = std::function<bool(const std::string& path, TTree& entry)>;

  TMergeRebuild(TEntryTree& tree, int& nextEntryId, TDescribe describe)
      : tree_(tree), nextEntryId_(nextEntryId), describe_(std::move(describe)) {}

  // `saved`: copies of the merged items' records as they were when the editor opened. The
  // entries returned are the files that came back and the new merged items: the caller
  // selects them and gives them the default profile. A merged item that existed keeps its
  // record (profile, effects, output name) under its new name.
  std::vector<TListNode*> Apply(const TMergeLists& lists, const std::vector<TTree>& saved);

 private:
  // `ids`: the files' identifiers before the editor, whose edits the new children keep.
  void AddFiles(TListNode* item, const std::vector<std::string>& paths, const std::vector<std::string>& ids);

  TEntryTree& tree_;
  int& nextEntryId_;
  TDescribe describe_;
  std::map<int, TTree> edits_;  // the list's file records by identifier, as Apply found them
};

}  // namespace vm
