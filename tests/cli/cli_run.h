#pragma once
// Runs vidmoor-cli's commands in the test process and keeps what they print.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"

namespace vmtest {

struct TCliRun {
  int code = -1;
  std::string out, err;
};

inline std::string ReadBack(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

inline TCliRun Cli(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  TCliRun run;
  run.code = vm::cli::RunCli(args, out, err);
  run.out = ReadBack(out);
  run.err = ReadBack(err);
  return run;
}

}  // namespace vmtest
