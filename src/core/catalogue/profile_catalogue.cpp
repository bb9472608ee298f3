/*
 * Builds the catalogue from format.dat's profiles, sorted and renumbered, then appends User.ini's
 * profiles after them. lastBuiltinProfile_ marks where the built-ins end.
 */
#include "core/catalogue/profile_catalogue.h"

#include "common/ini_file.h"
#include "common/program_dir.h"
#include "common/text_format.h"
#include "common/user_dirs.h"
#include "core/catalogue/category_order.h"
#include "core/catalogue/format_dat_reader.h"
#include "core/catalogue/user_profiles.h"

namespace vm {

bool TProfileCatalogue::Load(const std::string& programDir) {
  const std::string dir = IncludeTrailingSlash(programDir);
  return Load(dir + "format.dat", UserDirs(dir).Settings + "User.ini");
}

bool TProfileCatalogue::Load(const std::string& formatDatFile, const std::string& userIniFile) {
  // Reset first, so a failed read leaves an empty catalogue with no built-in boundary.
  formatList_.clear();
  lastBuiltinProfile_ = -1;
  lastError_.clear();
  std::vector<TFormat> builtin;
  if (!ReadFormatDat(formatDatFile, builtin, lastError_)) return false;
  SortByCategory(builtin);
  RenumberCategories(builtin);
  formatList_ = std::move(builtin);
  // Fixed after sorting and before the user profiles are appended. Only built-ins are sorted, and
  // a user profile can take only a built-in as its base.
  lastBuiltinProfile_ = Count() - 1;
  ReadUserProfiles(TIniFile(userIniFile), lastBuiltinProfile_, formatList_);
  return true;
}

int TProfileCatalogue::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(formatList_[static_cast<std::size_t>(i)].Name, name)) return i;
  return -1;
}

}  // namespace vm
