#pragma once
// Waking a thread out of a blocking system call (a read from a pipe or a stalled disk) so
// that the library's own retry sees the abort request and returns: a signal with a handler
// that does nothing, installed without restarting interrupted calls.
#include <thread>

namespace vm {

void InterruptBlockingCall(std::thread& thread);

}  // namespace vm
