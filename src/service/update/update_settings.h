#pragma once
// Where updates come from and whose signature they must carry: two Setup.ini keys with
// our defaults, so a test or a mirror can point elsewhere.
#include <string>

namespace vm {

inline constexpr char kUpdateServerDefault[] = "https://vidmoor.example";
// The maker's Ed25519 public key (hexadecimal); the secret half never enters the source tree.
inline constexpr char kUpdateKeyDefault[] =
    "78972e250ca4a20d4a82d10d70a1ed2430ac2cfa55d2d58ab6c507e92904fdf7";
inline constexpr char kUpdateDescriptionPath[] = "/update/vidmoor/up.txt";

class TUpdateSettings {
 public:
  explicit TUpdateSettings(std::string programDir);  // with a trailing '/'

  const std::string& ProgramFolder() const { return programDir_; }
  std::string Server() const;     // [Setup] UpdateServer
  std::string PublicKey() const;  // [Setup] UpdateKey
  bool SetServer(const std::string& address) const;
  bool SetPublicKey(const std::string& hex) const;
  // The server's address followed by the description's path.
  std::string DescriptionAddress() const;

 private:
  std::string SettingsFile() const;

  std::string programDir_;
};

}  // namespace vm
