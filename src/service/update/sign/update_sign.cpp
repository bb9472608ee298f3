// vidmoor-update-sign: the maker's tool for signed updates.
//   vidmoor-update-sign keygen SECRET-KEY-FILE     makes a key pair, prints the public key
//   vidmoor-update-sign describe SECRET-KEY-FILE DRAFT OUT FILE...
//                       writes the description OUT (the draft with each file's size and
//                       SHA-256) and its signature OUT.sig
//   vidmoor-update-sign sign SECRET-KEY-FILE FILE... writes FILE.sig beside each file
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "service/update/update_signer.h"

namespace {

int Usage() {
  std::cerr << "usage: vidmoor-update-sign keygen SECRET-KEY-FILE\n"
               "       vidmoor-update-sign describe SECRET-KEY-FILE DRAFT OUT FILE...\n"
               "       vidmoor-update-sign sign SECRET-KEY-FILE FILE...\n";
  return 2;
}

bool WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const std::string keyFile = argv[2];
  if (command == "keygen" && argc == 3) {
    const auto pair = vm::MakeUpdateKeyPair();
    const mode_t old = ::umask(077);  // the secret key is for its owner only
    const bool written = pair && WriteFile(keyFile, pair->Secret);
    ::umask(old);
    if (!written) {
      std::cerr << "cannot write " << keyFile << "\n";
      return 1;
    }
    std::cout << pair->PublicHex << "\n";
    return 0;
  }
  if ((command != "sign" || argc < 4) && (command != "describe" || argc < 6)) return Usage();
  std::ifstream in(keyFile, std::ios::binary);
  std::stringstream secret;
  secret << in.rdbuf();
  if (command == "describe") {
    std::ifstream draftIn(argv[3], std::ios::binary);
    std::stringstream draft;
    draft << draftIn.rdbuf();
    std::string error;
    const std::string text =
        vm::DescribeUpdate(draft.str(), std::vector<std::string>(argv + 5, argv + argc), error);
    const std::string out = argv[4];
    if (text.empty() || !WriteFile(out, text)) {
      std::cerr << "cannot describe the update: " << (error.empty() ? "cannot write " + out : error) << "\n";
      return 1;
    }
    const std::string signature = vm::SignUpdateFile(secret.str(), out);
    if (signature.empty() || !WriteFile(out + ".sig", signature)) {
      std::cerr << "cannot sign " << out << "\n";
      return 1;
    }
    return 0;
  }
  int failures = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string signature = vm::SignUpdateFile(secret.str(), argv[i]);
    if (signature.empty() || !WriteFile(std::string(argv[i]) + ".sig", signature)) {
      std::cerr << "cannot sign " << argv[i] << "\n";
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
