#pragma once
// The joining pass of a merge: one task per merged item, whose inputs are the item's
// first-pass files in order and whose output, named after the merged item, copies their
// streams one after another.
#include <functional>
#include <string>
#include <vector>

#include "core/jobs/job_builder.h"
#include "engine/transcode/transcoder.h"

namespace vm {

// "Merge Error!" with ten spaces on each side: a join output that cannot be made.
std::string MergeErrorText();

// The record a join task is built from: the merged item's output settings with stream copy,
// no black bars (the first pass fitted the pictures) and no options of its own.
TTree JoinEntry(const TTree& item, int id);

class TJoinPass {
 public:
  // `settings`: the output folder; the pass sets its own merge flags.
  TJoinPass(TTranscoder& transcoder, TJobSettings settings);

  // Walks `mergeTemp` (first-pass files, " " after each merged item) with `mergeIds` (the
  // merged items' IDs in the same order). `find` gives a merged item's record by its ID.
  // A file that is gone is left out; an item with no file left gets no task. `nextEntryId`
  // numbers the temporary records. On success `taskEntryIds` names the merged item of each
  // task. False when a join output cannot be attached (LastError says why).
  bool Queue(const std::vector<std::string>& mergeTemp, const std::vector<std::string>& mergeIds,
             const std::function<const TTree*(const std::string& id)>& find, int& nextEntryId,
             std::vector<std::string>& taskEntryIds);

  const std::string& LastError() const { return lastError_; }

 private:
  TTranscoder& transcoder_;
  TJobBuilder builder_;
  std::string lastError_;
};

}  // namespace vm
