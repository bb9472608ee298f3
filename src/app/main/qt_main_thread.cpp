#include "app/main/qt_main_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <memory>

namespace vm {

TQtMainThread::TQtMainThread() = default;

TQtMainThread::~TQtMainThread() {
  // Run what is still posted so no worker is left waiting on a call that never runs.
  Pump();
}

bool TQtMainThread::IsMainThread() const {
  return QThread::currentThread() == thread();
}

void TQtMainThread::InvokeAndWait(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  struct Done {
    std::mutex lock;  // guards ran
    std::condition_variable signal;
    bool ran = false;
  };
  auto done = std::make_shared<Done>();
  QMetaObject::invokeMethod(
      this,
      [done, &call] {
        try {
          call();
        } catch (...) {
          // A handler's failure must not leave its worker waiting forever.
        }
        std::lock_guard lock(done->lock);
        done->ran = true;
        done->signal.notify_all();
      },
      Qt::QueuedConnection);
  {
    std::lock_guard lock(postedLock_);
    posted_ = true;
  }
  postedSignal_.notify_all();
  std::unique_lock lock(done->lock);
  done->signal.wait(lock, [&] { return done->ran; });
}

void TQtMainThread::Pump() {
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TQtMainThread::PumpUntil(const std::function<bool()>& done) {
  for (;;) {
    Pump();
    if (done()) return;
    std::unique_lock lock(postedLock_);
    // The timeout covers state changes that post nothing.
    postedSignal_.wait_for(lock, std::chrono::milliseconds(10), [&] { return posted_; });
    posted_ = false;
  }
}

}  // namespace vm
