#pragma once
// TSeekDrag: seeking while a position bar's knob is held, the same in every player window.
// The player pauses on the first move, the key frames follow the knob, and the release
// shows the exact picture and plays on if the drag paused it.
#include <cstdint>
#include <functional>

#include "media/player/ff_player.h"

namespace vm {

class TSeekDrag {
 public:
  explicit TSeekDrag(TFFPlayer& player) : player_(player) {}

  // The knob was pressed or moved while held, to `time` (microseconds).
  void Follow(std::int64_t time);
  // The knob was let go at `time`: seeks there exactly and waits (up to a second, keeping the
  // window's events going) until `shown` says the picture is there. True when play resumed,
  // so the window sets its buttons for playing.
  bool Release(std::int64_t time, const std::function<bool()>& shown);
  bool Dragging() const { return dragging_; }
  void Reset() { dragging_ = resume_ = false; }

 private:
  TFFPlayer& player_;
  bool dragging_ = false;
  bool resume_ = false;  // the drag paused a playing player
};

}  // namespace vm
