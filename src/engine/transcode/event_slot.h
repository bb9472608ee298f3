#pragma once
// An event handler that its owner may set or clear while worker threads raise it.
#include <functional>
#include <mutex>
#include <utility>

namespace vm {

// The handler is read and called under the slot's lock: once a call that sets or clears it
// has returned, the old handler is neither running in another thread nor called again. The
// lock is recursive, so a handler may set or clear its own slot; the call runs on a copy, so
// that does not free the handler while it runs.
template <class Handler>
class TEventSlot {
 public:
  TEventSlot() = default;
  TEventSlot(const TEventSlot&) = delete;
  TEventSlot& operator=(const TEventSlot&) = delete;

  TEventSlot& operator=(Handler handler) {
    std::lock_guard lock(lock_);
    handler_ = std::move(handler);
    return *this;
  }
  explicit operator bool() const {
    std::lock_guard lock(lock_);
    return static_cast<bool>(handler_);
  }
  // Calls the handler when one is set; false when none is.
  template <class... Args>
  bool Raise(Args&&... args) {
    std::lock_guard lock(lock_);
    if (!handler_) return false;
    const Handler call = handler_;
    call(std::forward<Args>(args)...);
    return true;
  }

 private:
  mutable std::recursive_mutex lock_;  // guards handler_ and every call of it
  Handler handler_;
};

}  // namespace vm
