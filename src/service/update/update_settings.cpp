/*
 * Reads and writes the update server and the public key in the [Setup] section of Setup.ini. Every
 * call opens the file anew, so each read sees the latest write.
 */
#include "service/update/update_settings.h"

#include "common/ini_file.h"
#include "common/program_dir.h"
#include "common/user_dirs.h"

namespace vm {

namespace {
constexpr char kSetup[] = "Setup";
}  // namespace

// Setup.ini where the program keeps it: beside the program, or the user's config folder.
std::string TUpdateSettings::SettingsFile() const {
  return UserDirs(programDir_).Settings + "Setup.ini";
}

TUpdateSettings::TUpdateSettings(std::string programDir) : programDir_(IncludeTrailingSlash(programDir)) {}

std::string TUpdateSettings::Server() const {
  const std::string s = TIniFile(SettingsFile()).ReadString(kSetup, "UpdateServer", "");
  // An empty or absent value falls back to the built-in default, so writing an empty string
  // restores the default.
  return s.empty() ? kUpdateServerDefault : s;
}

std::string TUpdateSettings::PublicKey() const {
  const std::string s = TIniFile(SettingsFile()).ReadString(kSetup, "UpdateKey", "");
  return s.empty() ? kUpdateKeyDefault : s;
}

bool TUpdateSettings::SetServer(const std::string& address) const {
  TIniFile ini(SettingsFile());
  return ini.WriteString(kSetup, "UpdateServer", address);
}

bool TUpdateSettings::SetPublicKey(const std::string& hex) const {
  TIniFile ini(SettingsFile());
  return ini.WriteString(kSetup, "UpdateKey", hex);
}

std::string TUpdateSettings::DescriptionAddress() const {
  std::string server = Server();
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server + kUpdateDescriptionPath;
}

}  // namespace vm
