#pragma once
// The bars of a run whose tasks may convert side by side: every task keeps its own
// percentage, an ended task counts as full, and the run's bar is the mean. The current
// bar follows one task until it ends, so two tasks do not fight over it.
#include <vector>

namespace vm {

class TRunProgress {
 public:
  // concurrent: how many tasks run at once (1: strictly one after another).
  void Start(int taskCount, int concurrent);
  // A task's percentage; with one task at a time it also means every earlier task ended
  // (its end may be told after the next task's first report).
  void Report(int taskIndex, int percent);
  void Ended(int taskIndex);
  // The whole run, 0..100.
  int Overall() const;
  // Whether the current bar shows this task; it takes over when the one shown has ended.
  bool Follows(int taskIndex);

 private:
  bool Known(int taskIndex) const { return taskIndex >= 0 && taskIndex < static_cast<int>(percent_.size()); }

  std::vector<int> percent_;
  std::vector<bool> ended_;
  int concurrent_ = 1;
  int shown_ = -1;
  int last_ = 0;  // the task of the latest report
};

}  // namespace vm
