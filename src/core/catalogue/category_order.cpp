#include "core/catalogue/category_order.h"

#include <algorithm>

namespace vm {

void SortByCategory(std::vector<TFormat>& profiles) {
  std::stable_sort(profiles.begin(), profiles.end(),
                   [](const TFormat& a, const TFormat& b) { return a.categoryid < b.categoryid; });
}

const char* CategoryCaption(int category) {
  // Group 1 holds every general container (MP4, MKV, WebM, MOV, AVI, GIF, 3GP …), not only 3GP.
  static const char* const kCaptions[kCategoryCount] = {"Recent", "Common Video", "Phone", "Audio",
                                                        "User Defined"};
  return category >= 0 && category < kCategoryCount ? kCaptions[category] : "";
}

void RenumberCategories(std::vector<TFormat>& profiles) {
  // The first group is numbered 1 as well, so a file that starts at another number still
  // keeps its groups apart instead of folding the second group into the first.
  int group = 0;
  bool first = true;
  int previous = 0;
  for (TFormat& f : profiles) {
    if (first || f.categoryid != previous) ++group;
    first = false;
    previous = f.categoryid;
    f.categoryid = group;
  }
}

}  // namespace vm
