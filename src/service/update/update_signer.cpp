#include "service/update/update_signer.h"

#include <sodium.h>

#include <array>
#include <fstream>

namespace vm {

std::optional<TUpdateKeyPair> MakeUpdateKeyPair() {
  if (sodium_init() < 0) return std::nullopt;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
  if (crypto_sign_keypair(pk.data(), sk.data()) != 0) return std::nullopt;
  std::array<char, 2 * crypto_sign_PUBLICKEYBYTES + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), pk.data(), pk.size());
  TUpdateKeyPair pair{hex.data(), std::string(reinterpret_cast<const char*>(sk.data()), sk.size())};
  sodium_memzero(sk.data(), sk.size());
  return pair;
}

std::string SignUpdateFile(const std::string& secret, const std::string& path) {
  if (sodium_init() < 0 || secret.size() != crypto_sign_SECRETKEYBYTES) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  crypto_sign_state state;
  crypto_sign_init(&state);
  std::array<char, 64 * 1024> block{};
  while (in) {
    in.read(block.data(), block.size());
    const auto n = in.gcount();
    if (n > 0) crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(block.data()), n);
  }
  if (in.bad()) return {};
  std::array<unsigned char, crypto_sign_BYTES> sig{};
  if (crypto_sign_final_create(&state, sig.data(), nullptr,
                               reinterpret_cast<const unsigned char*>(secret.data())) != 0)
    return {};
  return std::string(reinterpret_cast<const char*>(sig.data()), sig.size());
}

}  // namespace vm
