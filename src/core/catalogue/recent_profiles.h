#pragma once
// The default profile and the "Recent" list, kept in Setup.ini under [ProFiles].
#include <array>

#include "common/ini_file.h"
#include "core/catalogue/profile_catalogue.h"

namespace vm {

inline constexpr int kRecentProfileCount = 10;
using TRecentList = std::array<int, kRecentProfileCount>;  // newest first, -1 an empty slot

// Puts `index` first; its older occurrence becomes an empty slot (3,7,5 + 7 -> 7,3,-1,5).
void UpdateRecentList(TRecentList& recent, int index);

// [ProFiles] "Recent_1" ... "Recent_10" (-1 when missing) and "Default" (0 when missing).
TRecentList ReadRecentList(const TIniFile& setup);
bool WriteRecentList(TIniFile& setup, const TRecentList& recent);
// The default profile; an index that no longer addresses a profile (User.ini shrank or the
// file was edited) falls back to 0.
int ReadDefaultProfile(const TIniFile& setup, const TProfileCatalogue& catalogue);

// The recent slots that address a profile, in order: what the "Recent" group shows.
std::vector<int> RecentMenuProfiles(const TRecentList& recent, const TProfileCatalogue& catalogue);

// A profile was chosen in the menu and at least considered: when it differs from the default,
// it becomes the default ([ProFiles] "Default") and goes to the front of the recent list.
// Returns true when the default (and so the recent list) changed.
bool ChooseDefaultProfile(TIniFile& setup, int& defaultProfile, int index);

}  // namespace vm
