#pragma once
// The clip window's time track without the window: a 399-pixel track from x 22 to 421 with
// a start and an end marker, the section they choose in microseconds, and the rules for
// dragging the markers, typed times and "here" times. Times map to pixels at
// k = round(Duration / 399) microseconds per pixel.
#include <cstdint>
#include <string>

namespace vm {

// "h:m:s" with each part a decimal number (seconds may carry a fraction): its time in
// microseconds. False for anything else, a negative part included.
bool ParseClipTime(const std::string& text, std::int64_t& microseconds);

class TClipTrack {
 public:
  static constexpr int kLeft = 22;    // start marker's left at time 0
  static constexpr int kRight = 421;  // end marker's left at the full length
  static constexpr int kPixels = kRight - kLeft;
  static constexpr int kGap = 7;  // the markers never come closer than this

  // The file's duration (0 or less when unknown); the section stays as it is.
  void SetDuration(std::int64_t duration);
  std::int64_t Duration() const { return duration_; }
  std::int64_t PixelTime() const { return k_; }  // k

  // Where a time lies on the track (clamped to it).
  int LeftOf(std::int64_t time) const;
  // What a marker at `left` stands for.
  std::int64_t TimeAt(int left) const { return (left - kLeft) * k_; }

  // Markers at the ends, 0 .. 399 × k.
  void Reset();
  // A section stored before; the markers follow it.
  void Load(std::int64_t start, std::int64_t end);

  // One drag step of dx pixels; false when the marker did not move.
  bool DragStart(int dx);
  bool DragEnd(int dx);
  // Typed times: false (and nothing changes) when the text is no time, lies outside the
  // file, or would put the start at or after the end (the end at or before the start).
  bool TypeStart(const std::string& text);
  bool TypeEnd(const std::string& text);
  // The current play position as the start or end: false when it is not before the end
  // (after the start).
  bool StartHere(std::int64_t position);
  bool EndHere(std::int64_t position);

  std::int64_t ClipStart() const { return start_; }
  std::int64_t ClipEnd() const { return end_; }
  std::int64_t ClipLength() const { return end_ - start_; }
  int StartLeft() const { return startLeft_; }
  int EndLeft() const { return endLeft_; }
  // The strip between the markers.
  int StripLeft() const { return startLeft_ + 6; }
  int StripWidth() const { return endLeft_ - startLeft_ - 4; }
  // Both markers at the ends: there is no section to play on its own.
  bool FullRange() const { return startLeft_ == kLeft && endLeft_ == kRight; }

 private:
  bool InFile(std::int64_t time) const { return time >= 0 && time <= duration_; }
  void PlaceStart();
  void PlaceEnd();

  std::int64_t duration_ = 0;
  std::int64_t k_ = 0;
  std::int64_t start_ = 0;
  std::int64_t end_ = 0;
  int startLeft_ = kLeft;
  int endLeft_ = kRight;
};

// Play-section's stop at the end marker. Position reports still on their way from before
// the seek to the start do not count: the section has begun once a report inside it came.
class TSectionPlay {
 public:
  void Begin() {
    playing_ = true;
    begun_ = false;
  }
  void Cancel() { playing_ = false; }
  bool Playing() const { return playing_; }
  // True when this report should pause the player.
  bool EndReached(std::int64_t position, std::int64_t clipEnd) {
    if (!playing_) return false;
    if (position < clipEnd) {
      begun_ = true;
      return false;
    }
    return begun_;
  }

 private:
  bool playing_ = false;
  bool begun_ = false;
};

}  // namespace vm
