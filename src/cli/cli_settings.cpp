#include "cli/cli_settings.h"

#include "common/ini_file.h"

namespace vm::cli {

TCliSettings ReadCliSettings(const std::string& programDir) {
  const TIniFile setup(programDir + "Setup.ini");
  TCliSettings s;
  s.DefaultProfile = setup.ReadInteger("ProFiles", "Default", 0);
  s.OutputDir = setup.ReadString("Setup", "OutputDir", programDir + "Output");
  s.ClipAccurate = setup.ReadBool("Setup", "ClipMode", true);
  return s;
}

}  // namespace vm::cli
