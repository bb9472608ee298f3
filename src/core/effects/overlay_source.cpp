#include "core/effects/overlay_source.h"

#include "media/av_probe.h"

namespace vm {

void TProbeOverlay::Rewind() {
  probe_.Seek(0, 0);
}

void TProbeOverlay::Close() {
  probe_.Close();
}

// A frame, starting again from the beginning at the end; false when even a fresh start
// gives none (or the probe is not open).
bool TProbeOverlay::Decode() {
  for (int restarts = 0; restarts < 2; ++restarts) {
    if (probe_.DecodeNextFrame()) return true;
    if (!probe_.EndOfStream() || !probe_.Seek(0, 0)) return false;
  }
  return false;
}

bool TProbeOverlay::NextFrame(TBitmap& frame) {
  return Decode() && Decode() && probe_.GetBitmap(frame);
}

}  // namespace vm
