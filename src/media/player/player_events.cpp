/*
 * Implements the coalescing event ring and the manual flag, each behind its own mutex. Post stores
 * into the slot after write_, unless the newest queued event has the same kind, in which case it
 * overwrites that slot. Take advances read_ first and then returns that slot, so read_ holds the
 * slot handed out last. WaitNotEmpty only blocks; the event must still be fetched with Take.
 */
#include "media/player/player_events.h"

#include <chrono>

namespace vm {

void TPlayerEventQueue::Post(const TPlayerEvent& event) {
  std::lock_guard<std::mutex> lock(eventLock_);
  if (read_ != write_ && ring_[write_].Kind == event.Kind) {
    ring_[write_] = event;
  } else {
    write_ = (write_ + 1) % kSlots;
    if (write_ == read_) read_ = (read_ + 1) % kSlots;  // full: the oldest goes
    ring_[write_] = event;
  }
  notEmpty_.notify_all();
}

TPlayerEvent TPlayerEventQueue::Take() {
  std::lock_guard<std::mutex> lock(eventLock_);
  if (read_ == write_) return {};
  read_ = (read_ + 1) % kSlots;
  return ring_[read_];
}

void TPlayerEventQueue::WaitNotEmpty() {
  std::unique_lock<std::mutex> lock(eventLock_);
  notEmpty_.wait(lock, [this] { return read_ != write_; });
}

void TPlayerEventQueue::Clear() {
  std::lock_guard<std::mutex> lock(eventLock_);
  // Drops the queued events without notifying, so a thread in WaitNotEmpty keeps waiting.
  read_ = write_ = 0;
}

void TManualEvent::Set() {
  std::lock_guard<std::mutex> lock(flagLock_);
  set_ = true;
  changed_.notify_all();
}

void TManualEvent::Reset() {
  std::lock_guard<std::mutex> lock(flagLock_);
  set_ = false;
}

bool TManualEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(flagLock_);
  return set_;
}

bool TManualEvent::WaitFor(int milliseconds) {
  std::unique_lock<std::mutex> lock(flagLock_);
  return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return set_; });
}

}  // namespace vm
