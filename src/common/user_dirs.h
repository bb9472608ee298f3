#pragma once
// Where the user's own files go. A writable program folder (a portable or per-user install,
// the build tree) keeps them beside the program; a read-only one (a system package) sends
// them to the user's XDG folders.
#include <string>

namespace vm {

struct TUserDirs {
  bool Installed = false;  // the program folder is not writable
  std::string Settings;    // Setup.ini, User.ini, List.dat, Update.dat; with a trailing '/'
  std::string Output;      // the default output folder
  std::string Snapshot;    // the default snapshot folder
  std::string Merge;       // a merge's temporary files; with a trailing '/'
};

// For the program folder `programDir`. The settings folder of an installed program is
// created (private to the user) when missing.
TUserDirs UserDirs(const std::string& programDir);

}  // namespace vm
