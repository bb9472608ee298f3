#pragma once
// vidmoor-cli's commands. Exit status: 0 when the work succeeded, 1 when it failed, 2 for a
// usage error (an unknown command, option or profile).
#include <cstdio>
#include <string>
#include <vector>

namespace vm::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// args without the program name. Results go to out, messages and progress to err.
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

int CheckCommand(std::FILE* out, std::FILE* err);
int ProfilesCommand(std::FILE* out, std::FILE* err);
int InfoCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int ConvertCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int MergeCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

void PrintUsage(std::FILE* out);

// Ctrl+C and SIGTERM stop the conversion that runs and remove its unfinished output. Call
// before any thread starts: the signals are blocked everywhere and taken by a watcher thread.
void CatchInterrupts();
bool Interrupted();

}  // namespace vm::cli
