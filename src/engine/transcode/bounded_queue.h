#pragma once
// A queue between two stages of a run: the producer waits while it is full, the consumer
// while it is empty, and closing wakes both. The consumer must go on taking what is queued
// without waiting for the producer: a full queue's producer wakes only once half is free.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace vm {

template <typename T>
class TBoundedQueue {
 public:
  explicit TBoundedQueue(std::size_t capacity) : capacity_(capacity) {}

  // False when the queue was closed before the item found room (the item is dropped).
  bool Push(T item) {
    std::unique_lock lock(itemsGuard_);
    notFull_.wait(lock, [this] { return closed_ || items_.size() < capacity_; });
    if (closed_) return false;
    items_.push_back(std::move(item));
    notEmpty_.notify_one();
    return true;
  }

  // False once the queue is closed and holds nothing more.
  bool Pop(T& item) {
    std::unique_lock lock(itemsGuard_);
    notEmpty_.wait(lock, [this] { return closed_ || !items_.empty(); });
    if (items_.empty()) return false;
    item = std::move(items_.front());
    items_.pop_front();
    // A producer that found the queue full sleeps until half of it is free, then fills it in
    // one go: waking it for every item would cost more than many an item.
    if (items_.size() <= capacity_ / 2) notFull_.notify_one();
    return true;
  }

  // No more items come; with discard the waiting ones are dropped as well.
  void Close(bool discard) {
    std::deque<T> dropped;
    {
      std::lock_guard lock(itemsGuard_);
      closed_ = true;
      if (discard) dropped.swap(items_);
    }
    notFull_.notify_all();
    notEmpty_.notify_all();
  }

 private:
  const std::size_t capacity_;
  std::mutex itemsGuard_;  // guards items_ and closed_
  std::condition_variable notFull_;
  std::condition_variable notEmpty_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace vm
