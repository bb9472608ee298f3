#pragma once
// What convert and merge need before they work: the codec libraries loaded, the catalogue,
// the settings and the profile chosen on the command line or else the window's default.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli_settings.h"
#include "core/catalogue/profile_catalogue.h"

namespace vm::cli {

struct TCliSetup {
  std::string ProgramDir;
  TProfileCatalogue Catalogue;
  TCliSettings Settings;
  int ProfileIndex = 0;
  const TFormat& Profile() const { return Catalogue.FormatList()[static_cast<std::size_t>(ProfileIndex)]; }
};

// kExitOk when ready; otherwise the reason has gone to err and the exit status is returned.
int PrepareCli(const std::optional<std::string>& profile, std::FILE* err, TCliSetup& setup);

// A profile by its index or name; -1 when it names none.
int FindProfile(const TProfileCatalogue& catalogue, const std::string& text);

}  // namespace vm::cli
