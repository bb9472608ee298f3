/*
 * Stores named values in an INI file whose sections are key paths in lower case without trailing
 * backslashes. Each call opens the file afresh through TIniFile, so nothing is cached between
 * calls. KeyExists and DeleteKey treat a key as also covering every key below it.
 */
#include "platform/key_store.h"

#include <cstdlib>
#include <filesystem>

#include "common/ini_file.h"
#include "common/text_format.h"

namespace vm {

namespace {

// "A\B\" and "a\b" name the same key.
std::string NormalKey(const std::string& key) {
  std::string k = LowerCase(Trim(key));
  while (!k.empty() && k.back() == '\\') k.pop_back();
  return k;
}

// True for the key itself or a section under it: with key "a\b", the section "a\b\c" matches but
// "a\bc" does not, because the character after the prefix must be a backslash.
bool UnderKey(const std::string& section, const std::string& key) {
  const std::string s = NormalKey(section);
  const std::string k = NormalKey(key);
  return s == k || (s.size() > k.size() && s.compare(0, k.size(), k) == 0 && s[k.size()] == '\\');
}

}  // namespace

TIniKeyStore::TIniKeyStore(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniKeyStore::DefaultFileName() {
  std::string base;
  // XDG_DATA_HOME counts only when it is an absolute path; an empty or relative value falls
  // through to HOME.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  return base + "/Vidmoor/Registry.ini";
}

bool TIniKeyStore::WriteString(const std::string& key, const std::string& name, const std::string& value) {
  std::error_code ec;
  // The folder may not exist before the first write; any error goes to ec instead of throwing.
  std::filesystem::create_directories(std::filesystem::path(fileName_).parent_path(), ec);
  TIniFile ini(fileName_);
  return ini.WriteString(NormalKey(key), name, value);
}

std::string TIniKeyStore::ReadString(const std::string& key, const std::string& name,
                                     const std::string& def) const {
  return TIniFile(fileName_).ReadString(NormalKey(key), name, def);
}

bool TIniKeyStore::KeyExists(const std::string& key) const {
  for (const std::string& section : TIniFile(fileName_).ReadSections())
    if (UnderKey(section, key)) return true;
  return false;
}

bool TIniKeyStore::DeleteKey(const std::string& key) {
  TIniFile ini(fileName_);
  bool ok = true;
  for (const std::string& section : ini.ReadSections())
    if (UnderKey(section, key)) ok = ini.EraseSection(section) && ok;
  return ok;
}

}  // namespace vm
