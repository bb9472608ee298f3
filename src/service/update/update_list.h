#pragma once
// "Update.dat" in the program folder: the program's own file name, then the full path of
// every downloaded file in download order, one a line.
#include <string>
#include <vector>

namespace vm {

inline constexpr char kUpdateListName[] = "Update.dat";
inline constexpr char kUpdaterName[] = "Upgrade";

// Replaces the file atomically; false when it could not be written.
bool WriteUpdateList(const std::string& programDir, const std::string& ownName,
                     const std::vector<std::string>& files);

}  // namespace vm
