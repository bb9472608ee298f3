/*
 * Runs hand-overs through a queue of Call records. InvokeAndWait queues one from a worker and
 * sleeps on finished_, while Pump in the main thread runs each call with the lock released and
 * marks it done. PumpUntil alternates Pump with short waits for a new call or a Wake.
 */
#include "common/main_thread.h"

#include <chrono>

namespace vm {

TPlainMainThread::TPlainMainThread() : mainId_(std::this_thread::get_id()) {}

bool TPlainMainThread::IsMainThread() const {
  return std::this_thread::get_id() == mainId_;
}

void TPlainMainThread::InvokeAndWait(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  // Only a pointer to call is stored, and it stays valid because this thread waits until done is
  // set. The shared_ptr keeps the record alive after Pump pops it.
  auto item = std::make_shared<Call>(Call{&call});
  std::unique_lock lock(queueLock_);
  queue_.push_back(item);
  queued_.notify_all();
  finished_.wait(lock, [&] { return item->done; });
}

void TPlainMainThread::Pump() {
  std::unique_lock lock(queueLock_);
  while (!queue_.empty()) {
    auto item = queue_.front();
    queue_.pop_front();
    // The lock is released while the call runs, so workers can still queue and the call may itself
    // take queueLock_, for example through Wake.
    lock.unlock();
    try {
      (*item->call)();
    } catch (...) {
      // A handler's failure must not leave its worker waiting forever.
    }
    lock.lock();
    item->done = true;
    finished_.notify_all();
  }
}

void TPlainMainThread::PumpUntil(const std::function<bool()>& done) {
  for (;;) {
    Pump();
    if (done()) return;
    std::unique_lock lock(queueLock_);
    // The timeout covers state changes whose owner does not call Wake.
    queued_.wait_for(lock, std::chrono::milliseconds(10), [&] { return !queue_.empty() || woken_; });
    woken_ = false;
  }
}

void TPlainMainThread::Wake() {
  std::lock_guard lock(queueLock_);
  woken_ = true;
  queued_.notify_all();
}

namespace {
std::mutex handoverLock;  // guards handover
std::shared_ptr<TMainThreadHandover> handover;
}  // namespace

TMainThreadHandover& MainThread() {
  std::lock_guard lock(handoverLock);
  if (!handover) handover = std::make_shared<TPlainMainThread>();
  return *handover;
}

void SetMainThread(std::shared_ptr<TMainThreadHandover> h) {
  std::lock_guard lock(handoverLock);
  handover = std::move(h);
}

void WakeMainThread() {
  std::shared_ptr<TMainThreadHandover> h;
  {
    std::lock_guard lock(handoverLock);
    h = handover;
  }
  // Only the plain implementation has a Wake; any other installed hand-over is left alone.
  if (auto* plain = dynamic_cast<TPlainMainThread*>(h.get())) plain->Wake();
}

}  // namespace vm
