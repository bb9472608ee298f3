/*
 * Parses typed clip times and keeps a clip's start and end both as times in microseconds and as
 * marker positions on a pixel track from kLeft to kRight. Times can be set from text, from a
 * playback position or by dragging, and each path updates the other form. Times place the markers
 * through LeftOf, and drags derive times through TimeAt. SetDuration must come before Load or
 * Reset, since the pixel mapping and k_ depend on duration_.
 */
#include "editors/clip/clip_track.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/text_format.h"

namespace vm {

bool ParseClipTime(const std::string& text, std::int64_t& microseconds) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = text.find(':', from);
    // Splits on every colon and trims each part; "1:2:3:4" gives four parts and is refused.
    parts.push_back(Trim(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from)));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  if (parts.size() != 3) return false;
  double value[3] = {};
  // Parts may be fractional, so "0:1:2.5" gives 62500000 µs; a negative or unparsable part refuses
  // the text.
  for (std::size_t i = 0; i < 3; ++i)
    if (!TextToFloat(parts[i], value[i]) || value[i] < 0) return false;
  // Summed in floating point first: a huge hour count is refused, not wrapped.
  const double total =
      std::round(value[0] * 3600 * 1e6) + std::round(value[1] * 60 * 1e6) + std::round(value[2] * 1e6);
  // The negated comparison also refuses NaN; 9.2e18 lies just under the int64 maximum.
  if (!(total < 9.2e18)) return false;
  microseconds = static_cast<std::int64_t>(total);
  return true;
}

void TClipTrack::SetDuration(std::int64_t duration) {
  duration_ = std::max<std::int64_t>(duration, 0);
  // k_ is the duration per track pixel, rounded, so the end that Reset sets, kPixels * k_, can
  // differ slightly from duration_.
  k_ = std::llround(double(duration_) / kPixels);
}

int TClipTrack::LeftOf(std::int64_t time) const {
  if (duration_ <= 0) return kLeft;
  // Divides the time by microseconds per pixel and rounds, then clamps, so times past the duration
  // sit at kRight.
  const double left = std::round(double(time) / (double(duration_) / kPixels)) + kLeft;
  return int(std::clamp(left, double(kLeft), double(kRight)));
}

void TClipTrack::Reset() {
  startLeft_ = kLeft;
  endLeft_ = kRight;
  start_ = 0;
  end_ = kPixels * k_;
}

void TClipTrack::Load(std::int64_t start, std::int64_t end) {
  start_ = start;
  end_ = end;
  startLeft_ = LeftOf(start_);
  // The end placement keeps the gap and moves the start back if the end is pinned at kRight.
  PlaceEnd();
}

// A marker placed from a time keeps its distance from the other one (which gives way at the
// track's end), so both can still be dragged afterwards.
void TClipTrack::PlaceStart() {
  startLeft_ = LeftOf(start_);
  // A marker closer than kGap is pushed away from the other one; at the track's edge it stops and
  // the other marker moves instead.
  if (endLeft_ - startLeft_ >= kGap) return;
  startLeft_ = endLeft_ - kGap;
  if (startLeft_ < kLeft) {
    startLeft_ = kLeft;
    endLeft_ = kLeft + kGap;
  }
}

void TClipTrack::PlaceEnd() {
  endLeft_ = LeftOf(end_);
  if (endLeft_ - startLeft_ >= kGap) return;
  endLeft_ = startLeft_ + kGap;
  if (endLeft_ > kRight) {
    endLeft_ = kRight;
    startLeft_ = kRight - kGap;
  }
}

bool TClipTrack::DragStart(int dx) {
  const int before = startLeft_;
  // The marker moves only while more than 6 pixels from the end marker; from there it snaps to
  // kGap before the end. An unchanged position returns false, and no time is recomputed.
  if (startLeft_ < endLeft_ - 6) startLeft_ = std::max(startLeft_ + dx, kLeft);
  if (startLeft_ >= endLeft_ - 6) startLeft_ = endLeft_ - kGap;
  if (startLeft_ == before) return false;
  start_ = TimeAt(startLeft_);
  return true;
}

bool TClipTrack::DragEnd(int dx) {
  const int before = endLeft_;
  if (startLeft_ + 6 < endLeft_) endLeft_ = std::min(endLeft_ + dx, kRight);
  if (endLeft_ <= startLeft_ + 6) endLeft_ = startLeft_ + kGap;
  if (endLeft_ == before) return false;
  end_ = TimeAt(endLeft_);
  return true;
}

bool TClipTrack::TypeStart(const std::string& text) {
  std::int64_t time = 0;
  // The start must parse, lie in the file and come before the current end; on failure nothing
  // changes.
  if (!ParseClipTime(text, time) || !InFile(time) || time >= end_) return false;
  start_ = time;
  PlaceStart();
  return true;
}

bool TClipTrack::TypeEnd(const std::string& text) {
  std::int64_t time = 0;
  if (!ParseClipTime(text, time) || !InFile(time) || time <= start_) return false;
  end_ = time;
  PlaceEnd();
  return true;
}

bool TClipTrack::StartHere(std::int64_t position) {
  // A negative position, or one at or after the end, is refused.
  if (position < 0 || position >= end_) return false;
  start_ = position;
  PlaceStart();
  return true;
}

bool TClipTrack::EndHere(std::int64_t position) {
  // Only the order against the start is checked here.
  if (position <= start_) return false;
  end_ = position;
  PlaceEnd();
  return true;
}

}  // namespace vm
