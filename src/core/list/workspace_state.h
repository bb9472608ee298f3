#pragma once
// The workspace state the main window owns and its parts share.
#include <cstdint>
#include <string>
#include <vector>

namespace vm {

struct TWorkspaceState {
  int LastBuiltinProfile = -1;
  int DefaultProfile = 0;
  int CurrentCategory = 0;
  std::string CurrentProfileName;
  int NextEntryID = 0;  // never reused during a run
  bool ListBusy = false;
  std::vector<std::string> TaskEntryIDs;                // entry of each engine task, in task order
  std::vector<std::vector<std::string>> MergeGroups;    // per merged item: its file paths
  std::vector<std::vector<std::string>> MergeGroupIDs;  // per merged item: its file identifiers
  bool MergePass = false;
  bool JoinOutput = false;
  std::string PreviewFile;
  std::int64_t PreviewDuration = 0;  // microseconds
};

}  // namespace vm
