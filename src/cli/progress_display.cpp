/*
 * Shows progress for one named job at a time: Begin, then Update for each position, then End to
 * close the line of a drawn bar.
 */
#include "cli/progress_display.h"

#include <algorithm>

#include "common/text_format.h"

namespace vm::cli {

int ProgressPercent(std::int64_t current, std::int64_t total) {
  // An unknown or zero total gives -1 before any division. For example, 250 of 1000 gives 25, and
  // a position past the total clamps to 100.
  if (total <= 0) return -1;
  return static_cast<int>(std::clamp<std::int64_t>(current * 100 / total, 0, 100));
}

void TProgressDisplay::Begin(const std::string& name) {
  name_ = name;
  // This reset makes the first line of a new job print even when its percentage equals the last
  // job's.
  lastPercent_ = -1;
  barShown_ = false;
}

void TProgressDisplay::Update(std::int64_t current, std::int64_t total) {
  const int percent = ProgressPercent(current, total);
  if (mode_ == pmQuiet) return;
  if (mode_ == pmLines) {
    // An unknown total (-1) prints the elapsed time on every call.
    if (percent == lastPercent_ && percent >= 0) return;
    lastPercent_ = percent;
    if (percent < 0)
      std::fprintf(out_, "%s: %s\n", name_.c_str(), FormatTime(current).c_str());
    else
      std::fprintf(out_, "%s: %d %%\n", name_.c_str(), percent);
    std::fflush(out_);
    return;
  }
  constexpr int kWidth = 30;
  // For example, 50 % fills 15 of the 30 cells.
  const int filled = percent < 0 ? 0 : percent * kWidth / 100;
  const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '-');
  const std::string amount = percent < 0 ? FormatTime(current) : std::to_string(percent) + " %";
  // \r returns to column 0, and ESC[K erases what is left of a longer earlier line.
  std::fprintf(out_, "\r[%s] %6s  %s\033[K", bar.c_str(), amount.c_str(), name_.c_str());
  std::fflush(out_);
  barShown_ = true;
}

void TProgressDisplay::End() {
  if (barShown_) std::fputc('\n', out_);
  barShown_ = false;
  std::fflush(out_);
}

}  // namespace vm::cli
