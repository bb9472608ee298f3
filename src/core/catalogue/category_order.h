#pragma once
// Orders the built-in profiles into menu groups numbered 1, 2, 3 ...
#include <vector>

#include "core/catalogue/format.h"

namespace vm {

// Stable sort by categoryid, ascending (equal categories keep their file order).
void SortByCategory(std::vector<TFormat>& profiles);

// The menu groups: 0 the recent profiles, 1 to 3 the built-in groups, 4 the user's own.
inline constexpr int kCategoryCount = 5;
// A group's caption, named for what it holds; "" outside 0 .. kCategoryCount - 1.
const char* CategoryCaption(int category);

// Renumbers sorted categories so that the groups run 1, 2, 3 ...: 1,1,3,3,5 gives 1,1,2,2,3.
void RenumberCategories(std::vector<TFormat>& profiles);

}  // namespace vm
