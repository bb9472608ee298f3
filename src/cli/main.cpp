// vidmoor-cli: the command-line side of Vidmoor, over the same catalogue, job builder and
// engine as the window.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "common/main_thread.h"

int main(int argc, char** argv) {
  vm::MainThread();  // this thread receives the engine's events
  vm::cli::CatchInterrupts();
  return vm::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
