/*
 * Prepares what convert and merge share, in this order: the codec libraries, the catalogue, the
 * settings and the chosen profile index.
 */
#include "cli/cli_setup.h"

#include "cli/cli_commands.h"
#include "common/program_dir.h"
#include "core/catalogue/format_dat_reader.h"
#include "engine/ffmpeg_loader.h"

namespace vm::cli {

int FindProfile(const TProfileCatalogue& catalogue, const std::string& text) {
  int index = -1;
  // Text that reads strictly as a whole number is always treated as an index, never as a name; an
  // index outside the catalogue gives -1.
  if (StrictInt32(text, index)) return catalogue.IsValidIndex(index) ? index : -1;
  return catalogue.IndexOfName(text);
}

int PrepareCli(const std::optional<std::string>& profile, std::FILE* err, TCliSetup& setup) {
  setup.ProgramDir = ProgramDir();
  std::string error;
  if (!LoadAVLib(kTranscoderLibs | kProbeLibs, setup.ProgramDir + "LibAV", error)) {
    std::fprintf(err, "vidmoor-cli: Can not find required files, please reinstall!\n%s\n", error.c_str());
    return kExitFailed;
  }
  // An empty catalogue fails as well, since Profile() needs at least one entry.
  if (!setup.Catalogue.Load(setup.ProgramDir) || setup.Catalogue.Count() == 0) {
    std::fprintf(err, "vidmoor-cli: %s\n", setup.Catalogue.LastError().c_str());
    return kExitFailed;
  }
  setup.Settings = ReadCliSettings(setup.ProgramDir);
  const int defaultIndex = setup.Settings.DefaultProfile;
  // A default from Setup.ini outside the catalogue silently falls back to 0, while a command-line
  // profile that matches nothing is a usage error (2).
  setup.ProfileIndex = setup.Catalogue.IsValidIndex(defaultIndex) ? defaultIndex : 0;
  if (profile) {
    setup.ProfileIndex = FindProfile(setup.Catalogue, *profile);
    if (setup.ProfileIndex < 0) {
      std::fprintf(err, "vidmoor-cli: unknown profile '%s'; 'vidmoor-cli profiles' lists them\n",
                   profile->c_str());
      return kExitUsage;
    }
  }
  return kExitOk;
}

}  // namespace vm::cli
