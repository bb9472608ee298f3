/*
 * Answers path questions with POSIX calls: readlink on /proc/self/exe gives the program's folder,
 * and stat, which follows links, serves the existence checks.
 */
#include "common/program_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace vm {

std::string IncludeTrailingSlash(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + '/';
}

std::string ProgramDir() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink does not terminate buf, so n bounds the copy. On failure the current folder is used
  // instead.
  if (n <= 0) return "./";
  std::string exe(buf, static_cast<std::size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vm
