#include "uninstall/removal_guard.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace vm::uninstall {

namespace fs = std::filesystem;

namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::canonical(path, ec);
  return ec ? std::string() : p.string();
}

// "/a/b" lies in "/a" (or is it, when same counts).
bool Within(const std::string& path, const std::string& folder, bool same) {
  if (path == folder) return same;
  if (folder == "/") return path.size() > 1 && path.front() == '/';
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

}  // namespace

TRemovalGuard::TRemovalGuard(const std::string& programDir, const std::vector<std::string>& desktopFiles,
                             const std::string& homeDir)
    : programDir_(Canonical(programDir)), homeDir_(Canonical(homeDir)) {
  // A program folder at "/", the home folder or above it would put the user's own files in
  // reach of the list: then nothing in it is removed.
  if (programDir_ == "/" || (!homeDir_.empty() && Within(homeDir_, programDir_, true))) programDir_.clear();
  for (const std::string& file : desktopFiles) {
    const std::string resolved = Resolved(file);
    if (!resolved.empty()) desktopFiles_.push_back(resolved);
  }
}

std::string TRemovalGuard::Resolved(const std::string& path) const {
  const std::string p = WithoutTrailingSlashes(path);
  if (p.size() < 2 || p.front() != '/') return {};
  for (const fs::path& part : fs::path(p))
    if (part == "..") return {};
  const std::size_t slash = p.rfind('/');
  const std::string name = p.substr(slash + 1);
  if (name.empty() || name == ".") return {};
  const std::string folder = Canonical(slash == 0 ? "/" : p.substr(0, slash));
  if (folder.empty()) return {};
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool TRemovalGuard::Inside(const std::string& resolved) const {
  return !programDir_.empty() && Within(resolved, programDir_, false);
}

bool TRemovalGuard::MayRemoveFile(const std::string& path) const {
  const std::string resolved = Resolved(path);
  if (resolved.empty()) return false;
  return Inside(resolved) ||
         std::find(desktopFiles_.begin(), desktopFiles_.end(), resolved) != desktopFiles_.end();
}

bool TRemovalGuard::MayRemoveDir(const std::string& path) const {
  const std::string resolved = Resolved(path);
  if (resolved.empty() || programDir_.empty()) return false;
  if (!homeDir_.empty() && Within(homeDir_, resolved, true)) return false;
  return resolved == programDir_ || Inside(resolved);
}

bool TRemovalGuard::RemoveFile(const std::string& path) const {
  // unlink() takes a link itself away, never what it points to.
  if (!MayRemoveFile(path)) return false;
  return ::unlink(Resolved(path).c_str()) == 0;
}

bool TRemovalGuard::RemoveDir(const std::string& path) const {
  // rmdir() refuses a link and any folder that is not empty.
  if (!MayRemoveDir(path)) return false;
  return ::rmdir(Resolved(path).c_str()) == 0;
}

}  // namespace vm::uninstall
