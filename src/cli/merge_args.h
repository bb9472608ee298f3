#pragma once
// The command line of "vidmoor-cli merge".
#include <optional>
#include <string>
#include <vector>

namespace vm::cli {

struct TMergeRequest {
  std::optional<std::string> Profile;  // index or name
  std::optional<std::string> OutputDir;
  std::string Name = "Merged Item 1";  // names the joined output
  bool Quiet = false;
  bool Json = false;               // JSON Lines on standard output for scripts
  std::vector<std::string> Files;  // in joining order
};

// False with a message for an unknown option, a missing value, an empty name or fewer than
// two files.
bool ParseMergeArgs(const std::vector<std::string>& args, TMergeRequest& request, std::string& error);

}  // namespace vm::cli
