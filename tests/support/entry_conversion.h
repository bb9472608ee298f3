#pragma once
// Converts one list entry as a run does (job builder, queue, engine) on the calling thread and
// keeps what the engine reported. Header-only: only tests that link the job builder include it.
#include <string>
#include <vector>

#include "core/jobs/job_queue.h"

namespace vmtest {

struct TEntryConversion {
  std::string QueueError;                // why the queue refused the entry; empty when queued
  std::vector<vm::TTerminateInfo> Ends;  // each task's end, then the run's
  vm::TOutputOptions Output;             // the task's output record

  // Empty when the entry was queued and its task ended without an error.
  std::string Problem() const {
    if (!QueueError.empty()) return "not queued: " + QueueError;
    if (Ends.empty()) return "the engine reported no end";
    if (Ends[0].Exception) return Ends[0].ExceptionMsg.empty() ? "failed" : Ends[0].ExceptionMsg;
    return "";
  }
};

inline TEntryConversion ConvertEntry(vm::TTree& entry, const std::string& outputDir,
                                     bool clipAccurate = true) {
  TEntryConversion result;
  const vm::TJobBuilder builder({outputDir, outputDir, clipAccurate, false, false});
  vm::TTranscoder transcoder;
  vm::TJobLists lists;
  struct : vm::TJobMessages {
    void Warning(const std::string&) override {}
  } messages;
  vm::TJobQueue queue(transcoder, builder, lists, messages);
  transcoder.OnTerminate = [&result](vm::TFFBaseComponent*, const vm::TTerminateInfo& info) {
    result.Ends.push_back(info);
  };
  if (!queue.QueueEntry(entry)) {
    result.QueueError = queue.LastError().empty() ? "refused" : queue.LastError();
    return result;
  }
  transcoder.GetOutputOptions(0, 0, result.Output);
  transcoder.StartTask(0);
  return result;
}

}  // namespace vmtest
