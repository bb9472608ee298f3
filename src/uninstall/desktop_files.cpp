/*
 * Finds the user's home and XDG data folders and builds the desktop entry and icon paths under a
 * data folder.
 */
#include "uninstall/desktop_files.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vm::uninstall {

std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  // With no usable HOME and no passwd entry, XdgDataHome gives "/.local/share".
  return {};
}

std::string XdgDataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
  return HomeDir() + "/.local/share";
}

TDesktopFiles TDesktopFiles::In(const std::string& dataHome) {
  return {dataHome + "/applications/" + kDesktopEntryName,
          dataHome + "/icons/hicolor/scalable/apps/" + kIconName};
}

}  // namespace vm::uninstall
