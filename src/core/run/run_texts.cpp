/*
 * Provides the pure helpers behind the progress window: duration formatting, caption shortening,
 * per-task and overall percentages, the remaining-time estimate and the animation dots.
 * ShortenCaption repeatedly turns the last folder before the file name into "..". Each round first
 * removes the previous marker, so the collapsed stretch grows leftwards one folder at a time.
 */
#include "core/run/run_texts.h"

#include <cmath>
#include <cstdio>

namespace vm {

std::string FormatDuration(std::int64_t microseconds) {
  // Truncates to whole seconds; the .2 precision pads each field to two digits, so 3725000000 µs
  // gives 01:02:05.
  const std::int64_t seconds = microseconds / 1000000;
  char text[48];
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 60 / 60),
                static_cast<long long>((seconds / 60) % 60), static_cast<long long>(seconds % 60));
  return text;
}

namespace {

constexpr std::size_t kCaptionLimit = 64;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

std::string ShortenCaption(std::string s) {
  // Each round changes the text; a text that stops changing cannot be shortened this way.
  for (std::size_t round = 0; s.size() >= kCaptionLimit && round <= 2 * s.size(); ++round) {
    const std::string before = s;
    // The marker of the previous round goes, so the next folder joins it.
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
      if (IsSeparator(s[i]) && s[i + 1] == '.' && s[i + 2] == '.') {
        // A marker within the first three characters is left in place; otherwise the separator and
        // ".." go, and the folder before them is collapsed next.
        if (i + 1 > 3) s.erase(i, 3);
        break;
      }
    }
    std::size_t q = std::string::npos;
    for (std::size_t i = s.size(); i-- > 0;) {
      // q is the last separator not preceded by '.', which is the one before the file name unless
      // it closes a marker that was kept.
      if (IsSeparator(s[i]) && !(i > 0 && s[i - 1] == '.')) {
        q = i;
        break;
      }
    }
    std::size_t p = std::string::npos;
    if (q != std::string::npos) {
      for (std::size_t i = q; i-- > 0;) {
        // p is the nearest separator before q that is not followed by '.', which starts the folder
        // name to be replaced.
        if (IsSeparator(s[i]) && s[i + 1] != '.') {
          p = i;
          break;
        }
      }
    }
    if (q == std::string::npos || p == std::string::npos) break;
    s.replace(p + 1, q - p - 1, "..");
    // Stops when the replacement changed nothing, for example when the span was already "..".
    if (s == before) break;
  }
  // The fallback text is 65 characters long.
  if (s.size() >= kCaptionLimit) s = s.substr(0, kCaptionLimit - 1) + "..";
  return s;
}

std::string ClipCaption(int taskIndex, int taskCount, const std::string& outputFile) {
  return ShortenCaption("Current Clip [" + std::to_string(taskIndex + 1) + "/" + std::to_string(taskCount) +
                        "]: " + outputFile);
}

std::optional<int> TaskPercent(std::int64_t currentDuration, std::int64_t totalDuration) {
  if (totalDuration <= 0) return std::nullopt;
  // For example, 30 s of 120 s gives 25; the result is clamped to 0..100 before rounding.
  const double percent = static_cast<double>(currentDuration) / static_cast<double>(totalDuration) * 100.0;
  return static_cast<int>(std::nearbyint(std::min(100.0, std::max(0.0, percent))));
}

int OverallPercent(int percent, int taskIndex, int taskCount) {
  if (taskCount <= 0) return percent;
  // Each task is an equal share: task index 2 of 4 at 50% gives 12.5 + 50 = 62.5, which nearbyint
  // rounds to 62 (half to even).
  return static_cast<int>(
      std::nearbyint(static_cast<double>(percent) / taskCount + 100.0 / taskCount * taskIndex));
}

std::int64_t RemainingTime(int value, int maximum, std::int64_t elapsed, std::int64_t previous) {
  if (maximum - value <= 0) return previous;
  if (value <= 0) return -1;
  // Extrapolates linearly: at 25 of 100 after 60 s, 75 / 25 * 60 = 180 s remain, in elapsed's
  // unit.
  return static_cast<std::int64_t>(
      std::nearbyint(static_cast<double>(maximum - value) / value * static_cast<double>(elapsed)));
}

std::string RemainingText(std::int64_t remaining) {
  return remaining < 0 ? "??:??:??" : FormatDuration(remaining);
}

std::string AnimationDots(int step) {
  switch (step) {
    case 1:
      return ".";
    case 2:
      return "..";
    case 3:
      return "...";
    default:
      return "";
  }
}

}  // namespace vm
