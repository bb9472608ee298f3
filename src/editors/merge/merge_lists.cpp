/*
 * Keeps the merge editor's three pairs of parallel string lists, each path or name matched index
 * by index with an identifier text, plus the caller's per-item file groups. ListBox3 and ListBox33
 * are a working copy of the group at current_. ShowItem loads that copy, and every change to it is
 * written back with StoreCurrent, so the shown copy and the stored group stay equal. Merge and
 * Split move rows between the available lists and the groups, keeping ListBox2, ListBox22, groups_
 * and groupIds_ the same length.
 */
#include "editors/merge/merge_lists.h"

#include <algorithm>

namespace vm {
namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Rows in list order, each once, within the list.
std::vector<int> ValidRows(std::vector<int> rows, std::size_t count) {
  // Sorted, duplicates dropped, then out-of-range rows removed: {3, 1, 3, -1, 7} with count 5
  // becomes {1, 3}.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [count](int r) { return r < 0 || static_cast<std::size_t>(r) >= count; }),
             rows.end());
  return rows;
}

// Moves the rows of (from, fromIds), in order, to the end of (to, toIds).
void MoveRows(const std::vector<int>& rows, std::vector<std::string>& from, std::vector<std::string>& fromIds,
              std::vector<std::string>& to, std::vector<std::string>& toIds) {
  // Rows are appended in ascending order, so the destination keeps the source's order.
  for (int r : rows) {
    to.push_back(from[static_cast<std::size_t>(r)]);
    toIds.push_back(fromIds[static_cast<std::size_t>(r)]);
  }
  // Erasing from the highest row down keeps the lower indices valid. For rows {1, 3}, erasing 1
  // first would shift row 3 to row 2.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    from.erase(from.begin() + *it);
    fromIds.erase(fromIds.begin() + *it);
  }
}

}  // namespace

void TMergeLists::Clear() {
  // The list of groups is emptied as well, because groups_ refers to the caller's storage.
  for (auto* list : {&ListBox1, &ListBox11, &ListBox2, &ListBox22, &ListBox3, &ListBox33}) list->clear();
  groups_.clear();
  groupIds_.clear();
  current_ = -1;
}

void TMergeLists::AddAvailable(const std::string& path, int id) {
  ListBox1.push_back(path);
  // The identifier is stored as decimal text, which is why later comparisons and lookups go
  // through strings.
  ListBox11.push_back(std::to_string(id));
}

void TMergeLists::AddMergedItem(const std::string& name, int id, const std::vector<std::string>& paths,
                                const std::vector<std::string>& ids) {
  ListBox2.push_back(name);
  ListBox22.push_back(std::to_string(id));
  // Kept line for line with ListBox2, so an item without files still has its (empty) group.
  groups_.push_back(paths);
  groupIds_.push_back(ids);
}

void TMergeLists::ShowItem(int item) {
  // An out-of-range item changes neither current_ nor ListBox3.
  if (item < 0 || static_cast<std::size_t>(item) >= ListBox2.size()) return;
  current_ = item;
  ListBox3 = groups_[static_cast<std::size_t>(item)];
  ListBox33 = groupIds_[static_cast<std::size_t>(item)];
}

void TMergeLists::StoreCurrent() {
  // With no current item there is nothing to write back.
  if (current_ < 0 || static_cast<std::size_t>(current_) >= groups_.size()) return;
  groups_[static_cast<std::size_t>(current_)] = ListBox3;
  groupIds_[static_cast<std::size_t>(current_)] = ListBox33;
}

int TMergeLists::Merge(const std::vector<int>& selected, int& nextEntryId) {
  const std::vector<int> rows = ValidRows(selected, ListBox1.size());
  // With fewer than two valid rows nothing changes, not even ListBox3.
  if (rows.size() < 2) return -1;
  // The new item's group gets exactly the moved rows.
  ListBox3.clear();
  ListBox33.clear();
  MoveRows(rows, ListBox1, ListBox11, ListBox3, ListBox33);
  std::string name = "Merged Item " + std::to_string(nextNumber_);
  while (Contains(ListBox2, name)) name = "Merged Item " + std::to_string(++nextNumber_);
  ++nextNumber_;
  ListBox2.push_back(name);
  // The item takes the caller's current identifier, and the caller's counter moves on.
  ListBox22.push_back(std::to_string(nextEntryId++));
  groups_.push_back(ListBox3);
  groupIds_.push_back(ListBox33);
  // The new item becomes current, and ListBox3 already shows its files.
  current_ = static_cast<int>(ListBox2.size()) - 1;
  return current_;
}

void TMergeLists::Split(int item) {
  if (item < 0 || static_cast<std::size_t>(item) >= ListBox2.size()) return;
  const auto at = static_cast<std::size_t>(item);
  // The item's own files, whichever item ListBox3 shows.
  for (std::size_t i = 0; i < groups_[at].size(); ++i) {
    ListBox1.push_back(groups_[at][i]);
    // An identifier missing from the group comes back as an empty text.
    ListBox11.push_back(i < groupIds_[at].size() ? groupIds_[at][i] : std::string());
  }
  groups_.erase(groups_.begin() + item);
  groupIds_.erase(groupIds_.begin() + item);
  ListBox2.erase(ListBox2.begin() + item);
  ListBox22.erase(ListBox22.begin() + item);
  // The current index follows the removed row: a later item shifts down by one, and the removed
  // item itself clears the shown copy.
  if (current_ == item) {
    current_ = -1;
    ListBox3.clear();
    ListBox33.clear();
  } else if (current_ > item) {
    --current_;
  }
}

void TMergeLists::MoveIn(const std::vector<int>& selected) {
  // Without a current item the selected files stay available.
  if (current_ < 0) return;
  MoveRows(ValidRows(selected, ListBox1.size()), ListBox1, ListBox11, ListBox3, ListBox33);
  StoreCurrent();
}

bool TMergeLists::MoveOut(int row) {
  // The size is checked before removal, so a group of 3 may drop to 2 but a group of 2 cannot lose
  // a file.
  if (current_ < 0 || row < 0 || static_cast<std::size_t>(row) >= ListBox3.size() || ListBox3.size() < 3)
    return false;
  // The file goes to the end of the available files.
  MoveRows({row}, ListBox3, ListBox33, ListBox1, ListBox11);
  StoreCurrent();
  return true;
}

bool TMergeLists::SwapInCurrent(int row, int other) {
  const int count = static_cast<int>(ListBox3.size());
  // Both rows must lie in the shown group, so MoveUp on row 0 and MoveDown on the last row return
  // false.
  if (current_ < 0 || row < 0 || row >= count || other < 0 || other >= count) return false;
  std::swap(ListBox3[static_cast<std::size_t>(row)], ListBox3[static_cast<std::size_t>(other)]);
  std::swap(ListBox33[static_cast<std::size_t>(row)], ListBox33[static_cast<std::size_t>(other)]);
  StoreCurrent();
  return true;
}

bool TMergeLists::MoveUp(int row) {
  return SwapInCurrent(row, row - 1);
}

bool TMergeLists::MoveDown(int row) {
  return SwapInCurrent(row, row + 1);
}

void TMergeLists::Rename(int item, const std::string& name) {
  // An out-of-range item is ignored.
  if (item >= 0 && static_cast<std::size_t>(item) < ListBox2.size())
    ListBox2[static_cast<std::size_t>(item)] = name;
}

}  // namespace vm
