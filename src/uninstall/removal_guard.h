#pragma once
// Which lines of the install list may be acted on. The list is plain text that anyone who
// can write the program folder can change, so only what lies inside that folder, or one of
// the desktop files the install wrote, is ever removed; links are removed as links.
#include <string>
#include <vector>

namespace vm::uninstall {

class TRemovalGuard {
 public:
  TRemovalGuard(const std::string& programDir, const std::vector<std::string>& desktopFiles,
                const std::string& homeDir);

  // A file or link inside the program folder, or one of the desktop files.
  bool MayRemoveFile(const std::string& path) const;
  // The program folder or a folder inside it; never the home folder, one above it, or "/".
  bool MayRemoveDir(const std::string& path) const;

  // Removal without following links; false on any failure.
  bool RemoveFile(const std::string& path) const;
  bool RemoveDir(const std::string& path) const;

  const std::string& ProgramDir() const { return programDir_; }

 private:
  // path's folder with links resolved, plus its last name; empty when the path is not
  // absolute, has a ".." part, or its folder does not exist.
  std::string Resolved(const std::string& path) const;
  bool Inside(const std::string& resolved) const;

  std::string programDir_;                 // resolved, no trailing '/'
  std::vector<std::string> desktopFiles_;  // resolved
  std::string homeDir_;                    // resolved
};

}  // namespace vm::uninstall
