#pragma once
// Texts and numbers of a conversion run that need no window: the progress window's clock and
// caption, the bars and the tray picture.
#include <cstdint>
#include <optional>
#include <string>

namespace vm {

// "%.2d:%.2d:%.2d": hours not wrapped (100 hours read 100:00:00).
std::string FormatDuration(std::int64_t microseconds);

// Drops folder names from the end of the path one by one, keeping the start of the path,
// one ".." and the file name, until the text is shorter than 64 characters; failing that,
// the first 63 characters and "..". Both '\' and '/' separate folders.
std::string ShortenCaption(std::string text);

// "Current Clip [<task + 1>/<count>]: <file>", shortened.
std::string ClipCaption(int taskIndex, int taskCount, const std::string& outputFile);

// The current task's percentage; none while the total length is not known.
std::optional<int> TaskPercent(std::int64_t currentDuration, std::int64_t totalDuration);
// The whole run's percentage with `taskIndex` at `percent`.
int OverallPercent(int percent, int taskIndex, int taskCount);
// Tray pictures 0 (empty) .. 10 (full).
inline int TrayPicture(int overallPercent) {
  return overallPercent < 0 ? 0 : overallPercent > 100 ? 10 : overallPercent / 10;
}

// The remaining time after `elapsed` with the overall bar at `value` of `maximum`: negative
// when nothing is known yet; `previous` when the bar is full.
std::int64_t RemainingTime(int value, int maximum, std::int64_t elapsed, std::int64_t previous);
// "??:??:??" for an unknown remaining time.
std::string RemainingText(std::int64_t remaining);

// Dots of the "Converting" animation for steps 1..4.
std::string AnimationDots(int step);

}  // namespace vm
