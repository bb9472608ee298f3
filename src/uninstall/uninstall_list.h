#pragma once
// The install list "Uninstall.txt" that the install step leaves in the program folder: a
// header line, then one entry a line, removed in file order.
#include <string>
#include <vector>

namespace vm::uninstall {

inline constexpr char kListFileName[] = "Uninstall.txt";
inline constexpr char kListHeader[] = "Vidmoor Uninstall";
inline constexpr char kDirMarker[] = "<DIR>";
inline constexpr char kClimbDirMarker[] = "<SDIR>";

enum class TEntryKind { File, Dir, ClimbDir };

struct TListEntry {
  TEntryKind Kind = TEntryKind::File;
  std::string Path;
};

// The file's lines (CR LF or LF); false when it cannot be read, is empty, or its first line
// is not exactly the header.
bool ReadUninstallList(const std::string& fileName, std::vector<std::string>& lines);

// A marker counts anywhere in the line, but the line's first five ("<DIR>") or six
// ("<SDIR>") characters are the ones dropped to give the path.
TListEntry ParseEntry(const std::string& line);

}  // namespace vm::uninstall
