#pragma once
// The maker's side of the signatures: a key pair, and a file's signature in the form the
// update window checks (the streaming Ed25519ph form, 64 raw bytes in "<file>.sig").
#include <optional>
#include <string>

namespace vm {

struct TUpdateKeyPair {
  std::string PublicHex;  // what the UpdateKey setting holds
  std::string Secret;     // raw secret key; it stays with the maker
};

std::optional<TUpdateKeyPair> MakeUpdateKeyPair();

// Empty when the file cannot be read or `secret` is no secret key.
std::string SignUpdateFile(const std::string& secret, const std::string& path);

}  // namespace vm
