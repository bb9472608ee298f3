/*
 * Holds the maker's tools: making a key pair, signing a file in the same streaming Ed25519ph form
 * that TUpdateSignature checks, hashing a file with SHA-256, and completing a hand-written
 * description with each file's size and hash.
 */
#include "service/update/update_signer.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "service/update/update_target.h"

namespace vm {

std::optional<TUpdateKeyPair> MakeUpdateKeyPair() {
  if (sodium_init() < 0) return std::nullopt;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
  if (crypto_sign_keypair(pk.data(), sk.data()) != 0) return std::nullopt;
  // The extra byte holds the NUL that sodium_bin2hex writes.
  std::array<char, 2 * crypto_sign_PUBLICKEYBYTES + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), pk.data(), pk.size());
  TUpdateKeyPair pair{hex.data(), std::string(reinterpret_cast<const char*>(sk.data()), sk.size())};
  // Only the local array is wiped; the returned pair still holds its copy of the secret.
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
    // The last read may fill only part of the block, and gcount gives the bytes actually read. The
    // loop ends at end of file.
    if (n > 0) crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(block.data()), n);
  }
  // bad() separates a read error from the normal end of file, which also ends the loop.
  if (in.bad()) return {};
  std::array<unsigned char, crypto_sign_BYTES> sig{};
  if (crypto_sign_final_create(&state, sig.data(), nullptr,
                               reinterpret_cast<const unsigned char*>(secret.data())) != 0)
    return {};
  return std::string(reinterpret_cast<const char*>(sig.data()), sig.size());
}

std::string HashUpdateFile(const std::string& path, std::uint64_t& size) {
  if (sodium_init() < 0) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::array<char, 64 * 1024> block{};
  // size is reset at the start, even on a path that later returns empty, and counts every byte
  // read.
  size = 0;
  while (in) {
    in.read(block.data(), block.size());
    const auto n = in.gcount();
    size += static_cast<std::uint64_t>(n);
    if (n > 0)
      crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                                static_cast<unsigned long long>(n));
  }
  if (in.bad()) return {};
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  std::array<char, 2 * crypto_hash_sha256_BYTES + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return hex.data();
}

std::string DescribeUpdate(const std::string& text, const std::vector<std::string>& files,
                           std::string& error) {
  std::istringstream in(text);
  std::ostringstream out;
  std::string line;
  bool inList = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << line << '\n';
    if (!inList) {
      // Lines up to and including the one holding "<download>" are copied unchanged. After it,
      // each entry is an address line followed by a folder line.
      inList = line.find("<download>") != std::string::npos;
      continue;
    }
    // A blank line or "<end>" closes the list, and later lines are copied again until the next
    // "<download>".
    if (line.empty() || line == "<end>") {
      inList = false;
      continue;
    }
    const std::string name = UpdateFileName(line);
    // The match is on the last path part of each local file. A path without '/' is compared whole,
    // because npos + 1 is 0.
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const std::string& f) { return f.substr(f.rfind('/') + 1) == name; });
    std::string folder;
    std::getline(in, folder);
    std::uint64_t size = 0;
    const std::string hash = file == files.end() ? std::string() : HashUpdateFile(*file, size);
    // For example, an address ending in '/' gives no name, and a name without a readable local
    // file gives no hash. Either one stops the whole description.
    if (name.empty() || hash.empty()) {
      error = "no readable file for " + line;
      return {};
    }
    out << folder << '\n' << size << ' ' << hash << '\n';
  }
  return out.str();
}

}  // namespace vm
