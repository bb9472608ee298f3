#include "service/seek_drag.h"

#include <QApplication>
#include <QThread>

namespace vm {

void TSeekDrag::Follow(std::int64_t time) {
  if (!player_.IsPaused()) {
    player_.Pause();
    resume_ = true;
  }
  dragging_ = true;
  // On the way the key frames follow the knob; the release shows the exact picture.
  player_.Seek(sfKeyFrame, time);
}

bool TSeekDrag::Release(std::int64_t time, const std::function<bool()>& shown) {
  if (!dragging_) return false;
  player_.SeekAfterPending(0, time);
  for (int i = 0; i < 100 && !shown(); ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  const bool resumed = resume_;
  if (resume_) player_.Resume();
  Reset();
  return resumed;
}

}  // namespace vm
