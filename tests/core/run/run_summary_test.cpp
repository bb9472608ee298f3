/*
 * Checks how a finished run is summed up: each entry ID counts once however many tasks it had,
 * Done counts as converted, any other state counts as failed, and an ID no longer in the list
 * counts as neither. The summary then gives the line of text shown and a window title that changes
 * when something failed.
 */
#include "core/run/run_summary.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(RunSummary, EachEntryCountsOnceByItsEndState) {
  const std::map<std::string, std::string> states = {
      {"1", "Done"}, {"2", "Converting"}, {"3", "Waiting"}, {"4", "Done"}, {"5", "Failed"}};
  // stateOf gives nullptr for an ID with no entry in the list.
  const auto stateOf = [&](const std::string& id) -> const std::string* {
    const auto it = states.find(id);
    return it == states.end() ? nullptr : &it->second;
  };
  const struct {
    std::vector<std::string> ids;
    int converted, failed;
    const char* text;
  } cases[] = {
      {{"1"}, 1, 0, "1 file converted."},
      {{"1", "1", "1", "4"}, 2, 0, "2 files converted."},  // a merged item's tasks
      {{"2", "3", "5"}, 0, 3, "No file converted, 3 failed."},
      {{"1", "2", "9"}, 1, 1, "1 file converted, 1 failed."},  // 9: removed from the list
  };
  for (const auto& c : cases) {
    const vm::TRunSummary s = vm::SummariseRun(c.ids, stateOf);
    EXPECT_EQ(s.Converted, c.converted);
    EXPECT_EQ(s.Failed, c.failed);
    // The text says file or files by the count and adds the failed part only when some failed.
    EXPECT_EQ(vm::RunSummaryText(s), c.text);
  }
  EXPECT_EQ(vm::RunSummaryTitle({2, 0}), "Vidmoor: conversion finished");
  // Any failure changes the title.
  EXPECT_EQ(vm::RunSummaryTitle({2, 1}), "Vidmoor: conversion finished with failures");
}

}  // namespace
