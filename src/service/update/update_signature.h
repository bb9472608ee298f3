#pragma once
// Checks that a downloaded file comes from its maker: an Ed25519 signature (the streaming
// Ed25519ph form, so a large file is checked as it arrives) under the maker's public key.
#include <sodium.h>

#include <array>
#include <cstddef>
#include <string>

namespace vm {

class TUpdateSignature {
 public:
  static constexpr std::size_t kSignatureSize = crypto_sign_BYTES;

  // The public key in hexadecimal; a key that cannot be read makes every check fail.
  explicit TUpdateSignature(const std::string& publicKeyHex);

  bool HasKey() const { return hasKey_; }
  void Add(const char* data, std::size_t size);
  // True when `signature` (the raw 64 bytes) signs everything added. Ends this check.
  bool Verify(const std::string& signature);

 private:
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key_{};
  bool hasKey_ = false;
  bool used_ = false;
  crypto_sign_state state_{};
};

}  // namespace vm
