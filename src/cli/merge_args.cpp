#include "cli/merge_args.h"

namespace vm::cli {

bool ParseMergeArgs(const std::vector<std::string>& args, TMergeRequest& r, std::string& error) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      r.Files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-q" || arg == "--quiet") {
      r.Quiet = true;
      continue;
    }
    std::optional<std::string> value;
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    if (arg == "-p") arg = "--profile";
    if (arg == "-o") arg = "--output";
    if (arg != "--profile" && arg != "--output" && arg != "--name") {
      error = "unknown option '" + args[i] + "'";
      return false;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = "option '" + arg + "' needs a value";
        return false;
      }
      value = args[++i];
    }
    // The name becomes a file name in the output folder: no folders, nothing empty.
    if (value->empty() ||
        (arg == "--name" && (value->find('/') != std::string::npos || *value == "." || *value == ".."))) {
      error = "invalid value '" + *value + "' for option '" + arg + "'";
      return false;
    }
    if (arg == "--profile") r.Profile = *value;
    if (arg == "--output") r.OutputDir = *value;
    if (arg == "--name") r.Name = *value;
  }
  if (r.Files.size() < 2) {
    error = r.Files.empty() ? "no files to merge" : "merging needs at least two files";
    return false;
  }
  return true;
}

}  // namespace vm::cli
