#include "common/user_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/program_dir.h"

namespace vm {
namespace {

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path, else the fallback.
std::string XdgBase(const char* variable, const std::string& fallback) {
  const char* value = std::getenv(variable);
  return value && value[0] == '/' ? value : fallback;
}

// A user folder such as XDG_VIDEOS_DIR: the variable, else user-dirs.dirs ("$HOME/Videos"),
// else the fallback under the home folder.
std::string XdgUserDir(const char* variable, const std::string& fallbackLeaf) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  std::ifstream dirs(XdgBase("XDG_CONFIG_HOME", Home() + "/.config") + "/user-dirs.dirs");
  const std::string prefix = std::string(variable) + "=\"";
  for (std::string line; std::getline(dirs, line);) {
    if (line.compare(0, prefix.size(), prefix) != 0 || line.back() != '"') continue;
    std::string path = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (path.compare(0, 5, "$HOME") == 0) path = Home() + path.substr(5);
    // "$HOME/" alone means the user turned the folder off: the home folder is no place for it.
    if (path.size() > 1 && path[0] == '/' && path != Home() && path != Home() + "/") return path;
  }
  return Home() + "/" + fallbackLeaf;
}

// The folder's write bits count for root too, who could write anyway: a folder made
// read-only is meant to stay as it is.
bool Writable(const std::string& dir) {
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return false;
  struct stat st {};
  return ::geteuid() != 0 || (::stat(dir.c_str(), &st) == 0 && (st.st_mode & 0222) != 0);
}

}  // namespace

TUserDirs UserDirs(const std::string& programDir) {
  const std::string dir = IncludeTrailingSlash(programDir);
  TUserDirs dirs;
  dirs.Installed = !Writable(dir);
  if (!dirs.Installed) {
    dirs.Settings = dir;
    dirs.Output = dir + "Output";
    dirs.Snapshot = dir + "Snapshot";
    dirs.Merge = dir + "Merge/";
    return dirs;
  }
  dirs.Settings = XdgBase("XDG_CONFIG_HOME", Home() + "/.config") + "/vidmoor/";
  std::error_code ec;
  if (std::filesystem::create_directories(dirs.Settings, ec)) ::chmod(dirs.Settings.c_str(), 0700);
  dirs.Output = XdgUserDir("XDG_VIDEOS_DIR", "Videos") + "/Vidmoor";
  dirs.Snapshot = XdgUserDir("XDG_PICTURES_DIR", "Pictures") + "/Vidmoor";
  dirs.Merge = XdgBase("XDG_CACHE_HOME", Home() + "/.cache") + "/vidmoor/";
  return dirs;
}

}  // namespace vm
