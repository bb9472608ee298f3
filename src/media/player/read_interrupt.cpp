/*
 * Wakes a thread blocked in a system call by sending it a real-time signal whose handler does
 * nothing. The handler is installed once per process, and threads that are not joinable are
 * skipped.
 */
#include "media/player/read_interrupt.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>

namespace vm {
namespace {

int WakeSignal() {
  return SIGRTMIN + 1;
}

void Ignore(int) {}

void InstallOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action = {};
    action.sa_handler = &Ignore;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, the kernel would resume the call and the thread would stay blocked.
    action.sa_flags = 0;  // no SA_RESTART: the blocked call returns EINTR
    sigaction(WakeSignal(), &action, nullptr);
  });
}

}  // namespace

void InterruptBlockingCall(std::thread& thread) {
  if (!thread.joinable()) return;
  InstallOnce();
  pthread_kill(thread.native_handle(), WakeSignal());
}

}  // namespace vm
