#include "cli/failure_line.h"

namespace vm::cli {

void PrintFailure(std::FILE* err, const std::string& path, const std::string& message) {
  if (message.compare(0, path.size() + 1, path + ":") == 0)
    std::fprintf(err, "%s\n", message.c_str());
  else
    std::fprintf(err, "%s: %s\n", path.c_str(), message.c_str());
}

}  // namespace vm::cli
