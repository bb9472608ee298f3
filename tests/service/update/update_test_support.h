#pragma once
// Shared pieces of the update tests: the application, a signing key made at run time and a
// look at the program folder before and after.
#include <sodium.h>

#include <QApplication>
#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "service/update/update_description.h"

namespace vmtest {

inline QApplication* UpdateTestApp() {
  static int argc = 1;
  static char name[] = "vm_update_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("no_proxy", "127.0.0.1,localhost");  // the loopback server is never behind a proxy
    return new QApplication(argc, argv);
  }();
  return app;
}

// A key pair of our own: the maker's secret key never leaves the maker, tests sign with this.
class SigningKey {
 public:
  SigningKey() {
    if (sodium_init() < 0) return;
    crypto_sign_keypair(public_, secret_);
  }
  std::string PublicHex() const {
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
    sodium_bin2hex(hex, sizeof hex, public_, sizeof public_);
    return hex;
  }
  QByteArray Sign(const QByteArray& data) const {
    crypto_sign_state state;
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<unsigned long long>(data.size()));
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_final_create(&state, sig, nullptr, secret_);
    return QByteArray(reinterpret_cast<const char*>(sig), sizeof sig);
  }

 private:
  unsigned char public_[crypto_sign_PUBLICKEYBYTES]{};
  unsigned char secret_[crypto_sign_SECRETKEYBYTES]{};
};

// The description's entry for a file with the content `data`.
inline vm::TUpdateFile Described(const std::string& address, const std::string& folderLine,
                                 const QByteArray& data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<unsigned long long>(data.size()));
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return {address, folderLine, static_cast<std::uint64_t>(data.size()), hex};
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every entry below `dir` with its content (files) or its kind (folders, links).
inline std::map<std::string, std::string> FolderState(const std::string& dir) {
  std::map<std::string, std::string> state;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string rel = std::filesystem::relative(e.path(), dir).string();
    if (e.is_symlink())
      state[rel] = "link";
    else if (e.is_directory())
      state[rel] = "folder";
    else
      state[rel] = ReadWhole(e.path().string());
  }
  return state;
}

}  // namespace vmtest
