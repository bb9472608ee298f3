/*
 * Checks a streamed file against an Ed25519ph signature: the constructor decodes the key and
 * starts the hash state, Add feeds the bytes as they arrive, and Verify finishes once.
 */
#include "service/update/update_signature.h"

namespace vm {

TUpdateSignature::TUpdateSignature(const std::string& publicKeyHex) {
  if (sodium_init() < 0) return;
  std::size_t length = 0;
  // The key must decode to exactly the key's size in bytes. A string that does not decode, or
  // decodes to a different length, leaves hasKey_ false.
  hasKey_ = sodium_hex2bin(key_.data(), key_.size(), publicKeyHex.data(), publicKeyHex.size(), nullptr,
                           &length, nullptr) == 0 &&
            length == key_.size();
  crypto_sign_init(&state_);
}

void TUpdateSignature::Add(const char* data, std::size_t size) {
  crypto_sign_update(&state_, reinterpret_cast<const unsigned char*>(data), size);
}

bool TUpdateSignature::Verify(const std::string& signature) {
  if (!hasKey_ || used_ || signature.size() != kSignatureSize) return false;
  // The final step consumes the hash state, so a second Verify always returns false.
  used_ = true;
  std::array<unsigned char, kSignatureSize> sig{};
  std::copy(signature.begin(), signature.end(), sig.begin());
  return crypto_sign_final_verify(&state_, sig.data(), key_.data()) == 0;
}

}  // namespace vm
