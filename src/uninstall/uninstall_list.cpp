/*
 * Reads the install list into lines, dropping one trailing CR per line, and sorts each entry line
 * by its markers.
 */
#include "uninstall/uninstall_list.h"

#include <fstream>
#include <sstream>

namespace vm::uninstall {

bool ReadUninstallList(const std::string& fileName, std::vector<std::string>& lines) {
  lines.clear();
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // A read error drops every line, while a normal end of file does not count as one.
  if (in.bad()) {
    lines.clear();
    return false;
  }
  return !lines.empty() && lines.front() == kListHeader;
}

TListEntry ParseEntry(const std::string& line) {
  auto rest = [&line](std::size_t n) { return line.size() > n ? line.substr(n) : std::string(); };
  // "<SDIR>" is tested first, so a line holding both markers is ClimbDir.
  if (line.find(kClimbDirMarker) != std::string::npos) return {TEntryKind::ClimbDir, rest(6)};
  if (line.find(kDirMarker) != std::string::npos) return {TEntryKind::Dir, rest(5)};
  return {TEntryKind::File, line};
}

}  // namespace vm::uninstall
