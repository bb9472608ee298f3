#pragma once
// The windowed program's main-thread hand-over: a worker's call is posted to the Qt
// event loop and the worker waits until it has run. A main thread that waits for a
// worker pumps only these calls, so no other window event runs inside the wait.
#include <QObject>
#include <condition_variable>
#include <mutex>

#include "common/main_thread.h"

namespace vm {

class TQtMainThread : public QObject, public TMainThreadHandover {
  Q_OBJECT
 public:
  // Made in the main thread, which it then serves.
  TQtMainThread();
  ~TQtMainThread() override;

  bool IsMainThread() const override;
  void InvokeAndWait(const std::function<void()>& call) override;
  void Pump() override;
  void PumpUntil(const std::function<bool()>& done) override;

 private:
  std::mutex postedLock_;  // guards posted_
  std::condition_variable postedSignal_;
  bool posted_ = false;  // a hand-over was posted since a waiting main thread last looked
};

}  // namespace vm
