#pragma once
// "Update.dat" in the program folder: the program's own file name, then the full path of
// every downloaded file in download order, one a line, then "#version " and the version
// installed (a full path never starts with '#'). The version stays there so that an older
// update is never taken again.
#include <string>
#include <vector>

namespace vm {

inline constexpr char kUpdateListName[] = "Update.dat";
inline constexpr char kUpdaterName[] = "Upgrade";

// Replaces the file atomically; false when it could not be written.
bool WriteUpdateList(const std::string& programDir, const std::string& ownName,
                     const std::vector<std::string>& files, const std::string& version);

// The version of the last update installed; empty when none is recorded.
std::string LastUpdateVersion(const std::string& programDir);

}  // namespace vm
