#include "service/update/update_settings.h"

#include "common/ini_file.h"
#include "common/program_dir.h"

namespace vm {

namespace {
constexpr char kSetup[] = "Setup";
}  // namespace

TUpdateSettings::TUpdateSettings(std::string programDir) : programDir_(IncludeTrailingSlash(programDir)) {}

std::string TUpdateSettings::Server() const {
  const std::string s = TIniFile(programDir_ + "Setup.ini").ReadString(kSetup, "UpdateServer", "");
  return s.empty() ? kUpdateServerDefault : s;
}

std::string TUpdateSettings::PublicKey() const {
  const std::string s = TIniFile(programDir_ + "Setup.ini").ReadString(kSetup, "UpdateKey", "");
  return s.empty() ? kUpdateKeyDefault : s;
}

bool TUpdateSettings::SetServer(const std::string& address) const {
  TIniFile ini(programDir_ + "Setup.ini");
  return ini.WriteString(kSetup, "UpdateServer", address);
}

bool TUpdateSettings::SetPublicKey(const std::string& hex) const {
  TIniFile ini(programDir_ + "Setup.ini");
  return ini.WriteString(kSetup, "UpdateKey", hex);
}

std::string TUpdateSettings::DescriptionAddress() const {
  std::string server = Server();
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server + kUpdateDescriptionPath;
}

}  // namespace vm
