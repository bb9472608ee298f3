#pragma once
// Orders the built-in profiles into menu groups numbered 1, 2, 3 ...
#include <vector>

#include "core/catalogue/format.h"

namespace vm {

// Stable sort by categoryid, ascending (equal categories keep their file order).
void SortByCategory(std::vector<TFormat>& profiles);

// Renumbers sorted categories so that the groups run 1, 2, 3 ...: 1,1,3,3,5 gives 1,1,2,2,3.
void RenumberCategories(std::vector<TFormat>& profiles);

}  // namespace vm
