#pragma once
// Where a downloaded file goes: the program folder, the folder from its folder line and the
// file name from its address. Every target stays inside the program folder, also when a
// folder on the way is a symbolic link.
#include <optional>
#include <string>

#include "service/update/update_description.h"

namespace vm {

// The part of the address after its last '/'; empty when that is no usable file name.
std::string UpdateFileName(const std::string& address);

// The folder of a folder line relative to the program folder: "" for the program folder
// itself, otherwise ending in '/'. Nothing when it would lead out (a ".." part, a rooted
// folder or a drive).
std::optional<std::string> UpdateFolder(const std::string& folderLine);

// The full target path, checked against the program folder (programDir ends with '/'),
// symbolic links of the parts that exist included. Nothing when it would lie outside.
std::optional<std::string> UpdateTarget(const std::string& programDir, const TUpdateFile& file);

// Creates the target's missing folders and checks the target again once they exist.
bool PrepareUpdateTarget(const std::string& programDir, const std::string& target);

}  // namespace vm
