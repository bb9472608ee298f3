#pragma once
// One process-wide platform layer: the null one until the program installs its own.
#include <memory>
#include <mutex>

namespace vm {

template <class Interface, class Null>
class TPlatformSlot {
 public:
  std::shared_ptr<Interface> Get() {
    std::lock_guard lock(slotLock_);
    if (!current_) current_ = std::make_shared<Null>();
    return current_;
  }
  void Set(std::shared_ptr<Interface> layer) {
    std::lock_guard lock(slotLock_);
    current_ = std::move(layer);
  }

 private:
  std::mutex slotLock_;  // guards current_
  std::shared_ptr<Interface> current_;
};

}  // namespace vm
