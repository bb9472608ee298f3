/*
 * Turns an update entry's address and folder line into a file name, a folder relative to the
 * program folder, and a full target path. Each step refuses absolute paths, drives, "..", control
 * characters and anything that resolves outside the program folder through links.
 */
#include "service/update/update_target.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace vm {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDroppedFolderChars = 8;

// `path` after resolving the links of its existing parts lies inside `root`.
bool InsideFolder(const fs::path& root, const fs::path& path) {
  std::error_code ec;
  // The root must exist and is fully resolved. Only the existing parts of the path are resolved;
  // the rest is normalized.
  const fs::path realRoot = fs::canonical(root, ec);
  if (ec) return false;
  const fs::path realPath = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto r = realRoot.begin();
  auto p = realPath.begin();
  for (; r != realRoot.end(); ++r, ++p) {
    if (p == realPath.end() || *r != *p) return false;
  }
  // For example, with the root /opt/app, the path /opt/app/lib/x passes, while /opt/app itself and
  // /opt/appx/y fail.
  return p != realPath.end();  // strictly below the root
}

}  // namespace

std::string UpdateFileName(const std::string& address) {
  const std::string name = address.substr(address.rfind('/') + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) return {};
  if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20; })) return {};
  return name;
}

std::optional<std::string> UpdateFolder(const std::string& folderLine) {
  // Only the characters after the first eight form the folder. A line of eight characters or fewer
  // gives the program folder itself.
  std::string folder = folderLine.size() > kDroppedFolderChars ? folderLine.substr(kDroppedFolderChars) : "";
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (!folder.empty() && folder.front() == '/') folder.erase(0, 1);
  // One leading slash is dropped as the program folder's root, and a second one marks a rooted
  // path.
  if (!folder.empty() && folder.front() == '/') return std::nullopt;  // rooted ("\\server" or "//")
  if (folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':')
    return std::nullopt;  // a drive
  std::string result;
  std::size_t start = 0;
  // Testing start <= size lets the last part be read. A trailing '/' or an empty folder then gives
  // only an empty part, which is skipped. For example, "\lib\.\x" becomes "lib/x/".
  while (start <= folder.size()) {
    std::size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    if (std::any_of(part.begin(), part.end(), [](unsigned char c) { return c < 0x20; })) return std::nullopt;
    result += part + '/';
  }
  return result;
}

std::optional<std::string> UpdateTarget(const std::string& programDir, const TUpdateFile& file) {
  const std::string name = UpdateFileName(file.Address);
  const std::optional<std::string> folder = UpdateFolder(file.FolderLine);
  if (name.empty() || !folder) return std::nullopt;
  std::string target = programDir + *folder + name;
  if (!InsideFolder(programDir, target)) return std::nullopt;
  return target;
}

// The containment check runs again after the folders are made, because the creation itself can
// pass through a link made meanwhile. A directory standing at the target is refused.
bool PrepareUpdateTarget(const std::string& programDir, const std::string& target) {
  if (!InsideFolder(programDir, target)) return false;
  std::error_code ec;
  fs::create_directories(fs::path(target).parent_path(), ec);
  if (ec) return false;
  // A link placed on the way while we looked is caught here, once the folders exist.
  return InsideFolder(programDir, target) && !fs::is_directory(target, ec);
}

}  // namespace vm
