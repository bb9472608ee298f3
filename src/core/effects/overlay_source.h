#pragma once
// Where the old-film look takes its overlay frames from: "data/oldfilm.dat" read through a
// probe, played in a loop.
#include "common/bitmap.h"

namespace vm {

class TAVProbe;

class TOverlaySource {
 public:
  virtual ~TOverlaySource() = default;
  // The next frame to multiply in; false when the overlay gives none.
  virtual bool NextFrame(TBitmap& frame) = 0;
  // Back to the first frame.
  virtual void Rewind() = 0;
  // Done with it until it is opened again.
  virtual void Close() = 0;
};

// Reads the overlay through a probe that its owner has opened on the file (the main window's
// probe in the program, one of its own on the command line).
class TProbeOverlay : public TOverlaySource {
 public:
  explicit TProbeOverlay(TAVProbe& probe) : probe_(probe) {}
  // One frame is decoded and dropped, the next one is used; the end of the file starts it
  // again. A file that gives no frame even from its start gives up instead of waiting forever.
  bool NextFrame(TBitmap& frame) override;
  void Rewind() override;
  void Close() override;

 private:
  bool Decode();

  TAVProbe& probe_;
};

}  // namespace vm
