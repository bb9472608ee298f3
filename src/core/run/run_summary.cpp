/*
 * Counts a run's entries as converted or failed from their final states, then turns the counts
 * into a notification title and text.
 */
#include "core/run/run_summary.h"

#include <set>

namespace vm {

TRunSummary SummariseRun(const std::vector<std::string>& taskEntryIds,
                         const std::function<const std::string*(const std::string& id)>& stateOf) {
  TRunSummary s;
  std::set<std::string> seen;
  for (const std::string& id : taskEntryIds) {
    // insert reports false for an ID already seen, so a repeat is skipped before stateOf is
    // called.
    if (!seen.insert(id).second) continue;
    const std::string* state = stateOf(id);
    if (!state) continue;
    if (*state == "Done")
      ++s.Converted;
    else
      ++s.Failed;
  }
  return s;
}

std::string RunSummaryTitle(const TRunSummary& summary) {
  return summary.Failed > 0 ? "Vidmoor: conversion finished with failures" : "Vidmoor: conversion finished";
}

std::string RunSummaryText(const TRunSummary& summary) {
  const int n = summary.Converted;
  // Zero gives "No file converted", one gives "1 file" and more give "N files"; failures are
  // appended only when there are some.
  std::string text =
      (n == 0 ? std::string("No file") : std::to_string(n) + (n == 1 ? " file" : " files")) + " converted";
  if (summary.Failed > 0) text += ", " + std::to_string(summary.Failed) + " failed";
  return text + ".";
}

}  // namespace vm
