#pragma once
// What a finished run tells the desktop: how many entries were converted and how many failed.
#include <functional>
#include <string>
#include <vector>

namespace vm {

struct TRunSummary {
  int Converted = 0;
  int Failed = 0;
};

// Each entry of the run counts once, however many tasks it had (a merged item has one per
// file and one join): "Done" is converted, any other state at the end of a run is a failure.
// `stateOf` gives an entry's state by its identifier, nullptr for an entry no longer listed
// (it is not counted).
TRunSummary SummariseRun(const std::vector<std::string>& taskEntryIds,
                         const std::function<const std::string*(const std::string& id)>& stateOf);

// The notification's title and text, e.g. "3 files converted, 1 failed.".
std::string RunSummaryTitle(const TRunSummary& summary);
std::string RunSummaryText(const TRunSummary& summary);

}  // namespace vm
