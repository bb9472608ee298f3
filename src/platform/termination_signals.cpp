#include "platform/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vm {

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, so a plain int that is set before the handlers go in.
volatile sig_atomic_t writeEnd = -1;
std::atomic<bool> taken{false};  // one installed object per process

void OnSignal(int signalNumber) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  if (writeEnd >= 0) {
    // A full pipe already holds a request; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent) {
  if (taken.exchange(true)) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    taken = false;
    return;
  }
  readEnd_ = ends[0];
  writeEnd = ends[1];
  notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadPipe(); });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
  installed_ = true;
}

TTerminationSignals::~TTerminationSignals() {
  if (!installed_) return;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
  notifier_.reset();
  const int write = writeEnd;
  writeEnd = -1;
  ::close(write);
  ::close(readEnd_);
  taken = false;
}

void TTerminationSignals::ReadPipe() {
  unsigned char bytes[16];
  const ssize_t n = ::read(readEnd_, bytes, sizeof bytes);
  // Several signals before the loop woke up are one request.
  if (n > 0) emit Requested(bytes[n - 1]);
}

}  // namespace vm
