#include <atomic>
#include <csignal>
#include <thread>

#include "cli/cli_commands.h"
#include "common/main_thread.h"

namespace vm::cli {
namespace {

std::atomic<bool> interrupted{false};

}  // namespace

void CatchInterrupts() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  // The watcher lives as long as the process; it only raises a flag and wakes the waiter.
  std::thread([set] {
    int signal = 0;
    while (sigwait(&set, &signal) == 0) {
      interrupted = true;
      WakeMainThread();
    }
  }).detach();
}

bool Interrupted() {
  return interrupted;
}

}  // namespace vm::cli
