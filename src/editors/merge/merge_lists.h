#pragma once
// The merge editor's lists without a window: the available files, the merged items and the
// files of the merged item shown, each line paired with its entry identifier. A merged
// item's files live in the workspace's MergeGroups and MergeGroupIDs, one list per item.
#include <string>
#include <vector>

namespace vm {

using TStringGroups = std::vector<std::vector<std::string>>;

class TMergeLists {
 public:
  TMergeLists(TStringGroups& groups, TStringGroups& groupIds) : groups_(groups), groupIds_(groupIds) {}

  std::vector<std::string> ListBox1, ListBox11;  // available files: paths; identifiers
  std::vector<std::string> ListBox2, ListBox22;  // merged items: names; identifiers
  std::vector<std::string> ListBox3, ListBox33;  // files of the current merged item, in joining order

  // Empties every list, the groups included; the next default name number stays.
  void Clear();
  void AddAvailable(const std::string& path, int id);
  // A merged item that exists already; its files when it has any.
  void AddMergedItem(const std::string& name, int id, const std::vector<std::string>& paths,
                     const std::vector<std::string>& ids);

  // The merged item shown in ListBox3 (-1 none).
  int Current() const { return current_; }
  // Shows that merged item's files in ListBox3.
  void ShowItem(int item);

  // The selected available files (rows of ListBox1), in list order, become a new merged item
  // named "Merged Item " + the next unused number, with the identifier `nextEntryId` (then
  // increased). Returns its row in ListBox2, or -1 for fewer than two files.
  int Merge(const std::vector<int>& rows, int& nextEntryId);
  // The merged item's files go back to the available files; the item goes.
  void Split(int item);
  // The selected available files join the current merged item at its end.
  void MoveIn(const std::vector<int>& rows);
  // A file of the current merged item goes back to the available files; a merged item keeps
  // at least two. False when it cannot go.
  bool MoveOut(int row);
  // Swaps a file of the current merged item with its neighbour; false at the edge.
  bool MoveUp(int row);
  bool MoveDown(int row);
  // Any text, also an empty one or a name already used.
  void Rename(int item, const std::string& name);

  const TStringGroups& Groups() const { return groups_; }
  const TStringGroups& GroupIds() const { return groupIds_; }
  int NextNumber() const { return nextNumber_; }

 private:
  void StoreCurrent();
  bool SwapInCurrent(int row, int other);

  TStringGroups& groups_;
  TStringGroups& groupIds_;
  int current_ = -1;
  int nextNumber_ = 1;  // from the program's start, never reset
};

}  // namespace vm
