#pragma once
// The effects of one entry on pictures: the old-film step with its scratch lines
// (OldFilmLines), dust and overlay, then the effect chain in its fixed order. One processor
// lives with the main window; the effect window renders its preview through it and the
// conversion applies it to every decoded frame. The effect window is modal and never open
// during a run, so the two only take turns; LinesLock makes the turns explicit.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/bitmap.h"
#include "core/effects/effect_random.h"
#include "core/effects/effect_values.h"
#include "core/effects/old_line.h"
#include "core/effects/overlay_source.h"

namespace vm {

// A rectangle of the source frame: right and bottom exclusive.
struct TEffectRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// The entry's region inside a width x height frame: the whole frame with EffectWholeFrame,
// else its stored rectangle (a zero or negative size taken as one pixel) cut to the frame.
TEffectRect EffectRegionIn(const TTree& entry, int width, int height);

class TEffectProcessor {
 public:
  explicit TEffectProcessor(TOverlaySource* overlay = nullptr);
  ~TEffectProcessor();

  // The overlay the old-film step reads (not owned; may be null: no overlay).
  void SetOverlay(TOverlaySource* overlay);
  TOverlaySource* Overlay() const { return overlay_; }

  // The frame at the source's size, changed in place inside the entry's region.
  void ApplyEffects(TBitmap& frame, const TTree& entry);
  // A region picture: the old-film step when Old Film is on, then the chain.
  void ProcessRegion(TBitmap& region, const TEffectValues& values);

  // A new Old Film value: the lines go and (value div 5) + 1 new ones start somewhere in
  // 0 .. width - 1.
  void ResetLines(int oldFilm, int width);
  int LineCount() const;
  void Seed(std::uint32_t seed);

 private:
  // With LinesLock held:
  std::unique_ptr<TOLDLine> NewLine(int width);
  void Process(TBitmap& region, const TEffectValues& values);
  void OldFilmStep(TBitmap& region);
  void EffectChain(TBitmap& region, const TEffectValues& v);

  // LinesLock: guards OldFilmLines, random_, the overlay's reading and the work pictures.
  mutable std::mutex linesLock_;
  std::vector<std::unique_ptr<TOLDLine>> OldFilmLines;
  TEffectRandom random_;
  TOverlaySource* overlay_ = nullptr;
  // Work pictures, kept between frames: the region, the clean copies of the columns the lines
  // paint, the overlay frame at its own size and at the region's.
  TBitmap region_, clean_, overlayFrame_, scaledOverlay_;
  std::vector<int> cleanColumn_;
  std::vector<std::int32_t> dust_;
};

}  // namespace vm
