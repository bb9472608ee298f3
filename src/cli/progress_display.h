#pragma once
// Conversion progress on standard error: a bar redrawn in place on a terminal, plain lines
// for logs and pipes, nothing when quiet.
#include <cstdint>
#include <cstdio>
#include <string>

namespace vm::cli {

class TProgressDisplay {
 public:
  enum TMode { pmQuiet, pmLines, pmBar };
  TProgressDisplay(std::FILE* out, TMode mode) : out_(out), mode_(mode) {}

  void Begin(const std::string& name);
  // Times in microseconds; total <= 0 when unknown.
  void Update(std::int64_t current, std::int64_t total);
  // Ends the bar's line, so messages that follow start on their own.
  void End();

 private:
  std::FILE* out_;
  TMode mode_;
  std::string name_;
  int lastPercent_ = -1;
  bool barShown_ = false;
};

// The percentage the window shows: current * 100 / total, within 0..100; -1 when unknown.
int ProgressPercent(std::int64_t current, std::int64_t total);

}  // namespace vm::cli
