/*
 * Keeps the default profile and the recent list in Setup.ini's [ProFiles] section.
 * ChooseDefaultProfile ties the two together: it writes the new default, reads the list, moves the
 * chosen index to the front and writes the list back.
 */
#include "core/catalogue/recent_profiles.h"

#include <string>

namespace vm {

namespace {

constexpr const char* kSection = "ProFiles";

std::string RecentKey(int k) {
  return "Recent_" + std::to_string(k);
}

}  // namespace

void UpdateRecentList(TRecentList& recent, int index) {
  // Walking from the back copies each slot before it is overwritten. The last slot's old value is
  // dropped, and where index was before, a hole is left rather than closed.
  for (int k = kRecentProfileCount - 1; k >= 1; --k) {
    const int older = recent[static_cast<std::size_t>(k - 1)];
    recent[static_cast<std::size_t>(k)] = older == index ? -1 : older;
  }
  recent[0] = index;
}

TRecentList ReadRecentList(const TIniFile& setup) {
  TRecentList recent{};
  for (int k = 1; k <= kRecentProfileCount; ++k)
    recent[static_cast<std::size_t>(k - 1)] = setup.ReadInteger(kSection, RecentKey(k), -1);
  return recent;
}

bool WriteRecentList(TIniFile& setup, const TRecentList& recent) {
  bool ok = true;
  for (int k = 1; k <= kRecentProfileCount; ++k)
    ok = setup.WriteInteger(kSection, RecentKey(k), recent[static_cast<std::size_t>(k - 1)]) && ok;
  return ok;
}

int ReadDefaultProfile(const TIniFile& setup, const TProfileCatalogue& catalogue) {
  const int index = setup.ReadInteger(kSection, "Default", 0);
  return catalogue.IsValidIndex(index) ? index : 0;
}

std::vector<int> RecentMenuProfiles(const TRecentList& recent, const TProfileCatalogue& catalogue) {
  std::vector<int> shown;
  for (const int index : recent)
    if (index != -1 && catalogue.IsValidIndex(index)) shown.push_back(index);
  return shown;
}

bool ChooseDefaultProfile(TIniFile& setup, int& defaultProfile, int index) {
  if (index == defaultProfile) return false;
  defaultProfile = index;
  // Write results are not checked; the return value only says that the default differed.
  setup.WriteInteger(kSection, "Default", index);
  TRecentList recent = ReadRecentList(setup);
  UpdateRecentList(recent, index);
  WriteRecentList(setup, recent);
  return true;
}

}  // namespace vm
