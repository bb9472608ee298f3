#pragma once
// Where a per-user install puts its desktop entry and icon: the user's XDG data folder.
#include <string>
#include <vector>

namespace vm::uninstall {

inline constexpr char kDesktopEntryName[] = "vidmoor.desktop";
inline constexpr char kIconName[] = "vidmoor.svg";

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (no trailing '/').
std::string XdgDataHome();
// The user's home folder ($HOME, else the password database).
std::string HomeDir();

struct TDesktopFiles {
  std::string Entry;  // <data>/applications/vidmoor.desktop
  std::string Icon;   // <data>/icons/hicolor/scalable/apps/vidmoor.svg

  static TDesktopFiles In(const std::string& dataHome);
  std::vector<std::string> All() const { return {Entry, Icon}; }
};

}  // namespace vm::uninstall
