/*
 * Parses the merge command line into a TMergeRequest. Option values go straight into the request's
 * fields through closures that reference it.
 */
#include "cli/merge_args.h"

#include "cli/cli_args.h"

namespace vm::cli {

bool ParseMergeArgs(const std::vector<std::string>& args, TMergeRequest& r, std::string& error) {
  const auto into = [](std::optional<std::string>& field) -> TOptionReader {
    return [&field](const std::string& v) {
      if (v.empty()) return false;
      field = v;
      return true;
    };
  };
  // into binds each reader to a field of r by reference, so the map is valid only while r lives.
  // It is used only inside this call.
  const std::map<std::string, TOptionReader> readers = {
      {"--profile", into(r.Profile)},
      {"--output", into(r.OutputDir)},
      // The name becomes a file name in the output folder: no folders, nothing empty.
      {"--name",
       [&r](const std::string& v) {
         if (v.empty() || v.find('/') != std::string::npos || v == "." || v == "..") return false;
         r.Name = v;
         return true;
       }},
  };
  if (!ReadOptions(args, readers, r.Files, r.Quiet, error, &r.Json)) return false;
  if (r.Files.size() < 2) {
    error = r.Files.empty() ? "no files to merge" : "merging needs at least two files";
    return false;
  }
  return true;
}

}  // namespace vm::cli
