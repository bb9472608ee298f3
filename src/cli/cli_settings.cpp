/*
 * Reads the default profile, the output folder and the clip mode from Setup.ini in the settings
 * folder that UserDirs derives from the program folder, each falling back to a default when
 * missing.
 */
#include "cli/cli_settings.h"

#include "common/ini_file.h"
#include "common/user_dirs.h"

namespace vm::cli {

TCliSettings ReadCliSettings(const std::string& programDir) {
  const TUserDirs dirs = UserDirs(programDir);
  const TIniFile setup(dirs.Settings + "Setup.ini");
  TCliSettings s;
  s.DefaultProfile = setup.ReadInteger("ProFiles", "Default", 0);
  s.OutputDir = setup.ReadString("Setup", "OutputDir", dirs.Output);
  s.ClipAccurate = setup.ReadBool("Setup", "ClipMode", true);
  return s;
}

}  // namespace vm::cli
