#pragma once
// Profiles the user saved: sections "Save_1" (newest) to "Save_20" of User.ini.
#include <vector>

#include "common/ini_file.h"
#include "core/catalogue/format.h"

namespace vm {

inline constexpr int kMaxUserProfiles = 20;

// Appends one profile per section whose "Index" is not -1, in section order. A section made
// from built-in profile i (0 <= i <= lastBuiltin) starts from a copy of it, so extension,
// code, icon, description and value lists come from there.
void ReadUserProfiles(const TIniFile& userIni, int lastBuiltin, std::vector<TFormat>& formatList);

// The profile one section describes, without its base (for callers that rebuild one item).
TFormat ReadUserProfile(const TIniFile& userIni, const std::string& section, const TFormat& base);

}  // namespace vm
