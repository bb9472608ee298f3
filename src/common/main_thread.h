#pragma once
// Hand-over of calls from worker threads to the program's main thread.
//
// Engine events are raised "in the main thread": the worker hands the call over and
// waits until the main thread has run it. A main thread that itself waits for a worker
// (a stopping engine) keeps pumping, so a worker blocked in a hand-over can finish.
// The windowed program installs a Qt implementation; tools and tests use the plain one.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vm {

class TMainThreadHandover {
 public:
  virtual ~TMainThreadHandover() = default;
  virtual bool IsMainThread() const = 0;
  // Runs call in the main thread and returns when it has run. Called from the main
  // thread it runs at once.
  virtual void InvokeAndWait(const std::function<void()>& call) = 0;
  // Runs the calls handed over so far; the main thread calls this while it waits.
  virtual void Pump() = 0;
  // Waits in the main thread until done() holds, pumping hand-overs meanwhile.
  virtual void PumpUntil(const std::function<bool()>& done) = 0;
};

// For programs without a window: the main thread is the one that created the object;
// hand-overs queue until that thread pumps.
class TPlainMainThread : public TMainThreadHandover {
 public:
  TPlainMainThread();
  bool IsMainThread() const override;
  void InvokeAndWait(const std::function<void()>& call) override;
  void Pump() override;
  void PumpUntil(const std::function<bool()>& done) override;
  // Wakes a PumpUntil so it tests its condition again (a worker's state changed).
  void Wake();

 private:
  struct Call {
    const std::function<void()>* call;
    bool done = false;
  };
  std::thread::id mainId_;
  std::mutex queueLock_;  // guards queue_ and each queued Call's done flag
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<Call>> queue_;
  bool woken_ = false;  // guarded by queueLock_
};

// The process-wide hand-over; a TPlainMainThread made on first use unless one is set.
TMainThreadHandover& MainThread();
void SetMainThread(std::shared_ptr<TMainThreadHandover> handover);
// Tells the plain hand-over (when installed) that a worker changed state a waiter tests.
void WakeMainThread();

}  // namespace vm
