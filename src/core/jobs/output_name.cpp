#include "core/jobs/output_name.h"

#include <filesystem>

#include "common/program_dir.h"
#include "core/jobs/part_file.h"

namespace vm {
namespace {

// Any kind of entry blocks the name, not only regular files: a folder or a dangling link
// of that name must not be written over either.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A name whose temporary file is being written is taken as well: that task will keep it.
bool NameTaken(const std::string& path) {
  return Exists(path) || Exists(PartFileName(path));
}

}  // namespace

std::string UniqueOutputName(const std::string& folder, const std::string& base,
                             const std::string& extension) {
  const std::string stem = IncludeTrailingSlash(folder) + base;
  std::string name = stem + "_(new)" + extension;
  for (int n = 1; NameTaken(name); ++n) name = stem + "_(new_" + std::to_string(n) + ")" + extension;
  return name;
}

}  // namespace vm
