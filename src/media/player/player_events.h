#pragma once
// The player's states and the small ring through which playback threads report positions
// and states to the owner: a newer event of the kind just queued replaces it, so a slow
// handler sees the newest position and state and never holds playback up.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vm {

enum TPlayState : int { psPlay, psPause, psResume, psStep, psStop, psEnd };

struct TPlayerEvent {
  enum TKind : int { evNone = 0, evPosition = 1, evState = 2, evQuit = 3 };
  TKind Kind = evNone;
  TPlayState State = psStop;
  std::int64_t Position = 0;
  int Seeks = 0;  // a position's: the seeks asked for when it was raised
};

class TPlayerEventQueue {
 public:
  static constexpr int kSlots = 10;  // at most kSlots - 1 events are held

  void Post(const TPlayerEvent& event);
  // The oldest event, or one of kind evNone when the queue is empty.
  TPlayerEvent Take();
  // Waits until an event is queued.
  void WaitNotEmpty();
  void Clear();

 private:
  mutable std::mutex eventLock_;  // guards the ring and its indexes
  std::condition_variable notEmpty_;
  TPlayerEvent ring_[kSlots];
  int read_ = 0;   // next to deliver
  int write_ = 0;  // newest stored; read_ == write_ means empty
};

// A flag threads wait for, set and cleared by hand (the player's "seek done" and
// "picture ready").
class TManualEvent {
 public:
  explicit TManualEvent(bool set) : set_(set) {}
  void Set();
  void Reset();
  bool IsSet() const;
  // True when set within the time.
  bool WaitFor(int milliseconds);

 private:
  mutable std::mutex flagLock_;  // guards set_
  std::condition_variable changed_;
  bool set_;
};

}  // namespace vm
