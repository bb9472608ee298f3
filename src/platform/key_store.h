#pragma once
// The uninstall registration: named values under backslash-separated key paths, kept
// in a small settings file in the user's data folder.
#include <memory>
#include <string>

namespace vm {

// The key the installer registers and the uninstaller removes.
inline constexpr char kUninstallKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vidmoor";

class TKeyStore {
 public:
  virtual ~TKeyStore() = default;
  virtual bool WriteString(const std::string& key, const std::string& name, const std::string& value) = 0;
  virtual std::string ReadString(const std::string& key, const std::string& name,
                                 const std::string& def) const = 0;
  virtual bool KeyExists(const std::string& key) const = 0;
  // Removes the key and every key under it; true when nothing of it is left.
  virtual bool DeleteKey(const std::string& key) = 0;
};

class TNullKeyStore : public TKeyStore {
 public:
  bool WriteString(const std::string&, const std::string&, const std::string&) override { return false; }
  std::string ReadString(const std::string&, const std::string&, const std::string& def) const override {
    return def;
  }
  bool KeyExists(const std::string&) const override { return false; }
  bool DeleteKey(const std::string&) override { return true; }
};

// Keys are sections of an INI file (names compared without case, as the registry does).
class TIniKeyStore : public TKeyStore {
 public:
  explicit TIniKeyStore(std::string fileName = DefaultFileName());
  bool WriteString(const std::string& key, const std::string& name, const std::string& value) override;
  std::string ReadString(const std::string& key, const std::string& name,
                         const std::string& def) const override;
  bool KeyExists(const std::string& key) const override;
  bool DeleteKey(const std::string& key) override;
  const std::string& FileName() const { return fileName_; }

  // $XDG_DATA_HOME (or ~/.local/share) + "/Vidmoor/Registry.ini".
  static std::string DefaultFileName();

 private:
  std::string fileName_;
};

}  // namespace vm
