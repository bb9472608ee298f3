#include "core/run/run_progress.h"

#include <algorithm>
#include <cmath>

#include "core/run/run_texts.h"

namespace vm {

void TRunProgress::Start(int taskCount, int concurrent) {
  percent_.assign(static_cast<std::size_t>(std::max(taskCount, 0)), 0);
  ended_.assign(percent_.size(), false);
  concurrent_ = std::max(concurrent, 1);
  shown_ = -1;
  last_ = 0;
}

void TRunProgress::Report(int taskIndex, int percent) {
  if (!Known(taskIndex)) return;
  if (concurrent_ == 1)
    for (int i = 0; i < taskIndex; ++i) ended_[static_cast<std::size_t>(i)] = true;
  percent_[static_cast<std::size_t>(taskIndex)] = std::clamp(percent, 0, 100);
  last_ = taskIndex;
}

void TRunProgress::Ended(int taskIndex) {
  if (Known(taskIndex)) ended_[static_cast<std::size_t>(taskIndex)] = true;
}

int TRunProgress::Overall() const {
  const int count = static_cast<int>(percent_.size());
  if (count == 0) return 0;
  // One at a time: the classic sum, which the tray and the clock have always shown.
  if (concurrent_ == 1) return OverallPercent(percent_[static_cast<std::size_t>(last_)], last_, count);
  double sum = 0;
  for (int i = 0; i < count; ++i)
    sum += ended_[static_cast<std::size_t>(i)] ? 100 : percent_[static_cast<std::size_t>(i)];
  return std::clamp(static_cast<int>(std::nearbyint(sum / count)), 0, 100);
}

bool TRunProgress::Follows(int taskIndex) {
  if (!Known(taskIndex)) return false;
  // One at a time: a later task means the one shown has ended, whether or not that was told.
  const bool later = concurrent_ == 1 && taskIndex > shown_;
  if (shown_ < 0 || shown_ == taskIndex || later || ended_[static_cast<std::size_t>(shown_)]) {
    shown_ = taskIndex;
    return true;
  }
  return false;
}

}  // namespace vm
