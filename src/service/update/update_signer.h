#pragma once
// The maker's side of the signatures: a key pair, and a file's signature in the form the
// update window checks (the streaming Ed25519ph form, 64 raw bytes in "<file>.sig").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm {

struct TUpdateKeyPair {
  std::string PublicHex;  // what the UpdateKey setting holds
  std::string Secret;     // raw secret key; it stays with the maker
};

std::optional<TUpdateKeyPair> MakeUpdateKeyPair();

// Empty when the file cannot be read or `secret` is no secret key.
std::string SignUpdateFile(const std::string& secret, const std::string& path);

// The file's SHA-256 in hexadecimal and its size; empty when it cannot be read.
std::string HashUpdateFile(const std::string& path, std::uint64_t& size);

// Fills a description written by hand (version, message, "<download>", then an address and
// a folder line for each file) with each file's "<size> <sha256>" line, from the local file
// of the same name among `files`. Empty, with `error`, when a file is missing or unreadable.
std::string DescribeUpdate(const std::string& text, const std::vector<std::string>& files,
                           std::string& error);

}  // namespace vm
