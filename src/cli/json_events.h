#pragma once
// What convert and merge tell scripts with --json: JSON Lines on standard output, a few
// progress lines a second at most, one result per input, then a summary.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace vm::cli {

class TJsonEvents {
 public:
  using TClock = std::chrono::steady_clock;
  explicit TJsonEvents(std::FILE* out) : out_(out) {}

  // Times in microseconds; total <= 0 when unknown. `fps` is the conversion's speed.
  void Progress(const std::string& input, std::int64_t current, std::int64_t total, int fps,
                const char* pass = nullptr);
  // `note`: what the user should know of the output (copied streams, a short source); left
  // out when empty.
  void Done(const std::string& input, const std::string& output, const std::string& note = "");
  void Failed(const std::string& input, const std::string& reason);
  void Skipped(const std::string& input, const std::string& reason);
  // The counts of the results above.
  void Summary();

 private:
  struct TInputClock {
    TClock::time_point started;   // its first progress event
    std::int64_t startedAt = -1;  // the position then, microseconds
    TClock::time_point lastShown;
    int lastPercent = -1;
  };
  TInputClock& ClockOf(const std::string& input);
  void Line(const std::string& json);

  std::FILE* out_;
  TClock::time_point runStarted_ = TClock::now();
  std::map<std::string, TInputClock> clocks_;
  int done_ = 0, failed_ = 0, skipped_ = 0;
};

}  // namespace vm::cli
