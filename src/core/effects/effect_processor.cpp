#include "core/effects/effect_processor.h"

#include <algorithm>
#include <cstring>

#include "core/effects/picture_ops.h"

namespace vm {
namespace {

// Sizes a work picture, keeping its memory when the size is already right.
void Fit(TBitmap& bitmap, int width, int height) {
  if (bitmap.Width() != width || bitmap.Height() != height) bitmap.SetSize(width, height);
}

void CopyRect(const TBitmap& from, int left, int top, TBitmap& to) {
  for (int y = 0; y < to.Height(); ++y)
    std::memcpy(to.ScanLine(y), from.ScanLine(top + y) + left * 3, static_cast<std::size_t>(to.Width()) * 3);
}

void PasteRect(const TBitmap& from, TBitmap& to, int left, int top) {
  for (int y = 0; y < from.Height(); ++y)
    std::memcpy(to.ScanLine(top + y) + left * 3, from.ScanLine(y),
                static_cast<std::size_t>(from.Width()) * 3);
}

// p div d for every p < 2^32 without a division: the reciprocal is exact for the picture
// sizes we meet and the last step corrects any rounding.
class TDivider {
 public:
  explicit TDivider(std::uint32_t d) : d_(d), m_(((std::uint64_t{1} << 42) + d - 1) / d) {}
  std::uint32_t operator()(std::uint32_t p) const {
    auto q = static_cast<std::uint32_t>((static_cast<std::uint64_t>(p) * m_) >> 42);
    if (static_cast<std::uint64_t>(q) * d_ > p) --q;
    if (static_cast<std::uint64_t>(q + 1) * d_ <= p) ++q;
    return q;
  }

 private:
  std::uint64_t d_, m_;
};

}  // namespace

TEffectRect EffectRegionIn(const TTree& e, int width, int height) {
  if (e.EffectWholeFrame) return {0, 0, width, height};
  TEffectRect r{e.EffectLeft, e.EffectTop, e.EffectRight, e.EffectBottom};
  if (r.Right <= r.Left) r.Right = r.Left + 1;
  if (r.Bottom <= r.Top) r.Bottom = r.Top + 1;
  // A region stored for another picture size must not reach outside this frame.
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, width);
  r.Bottom = std::min(r.Bottom, height);
  return r;
}

TEffectProcessor::TEffectProcessor(TOverlaySource* overlay) : overlay_(overlay) {}

TEffectProcessor::~TEffectProcessor() = default;

void TEffectProcessor::SetOverlay(TOverlaySource* overlay) {
  std::lock_guard lock(linesLock_);
  overlay_ = overlay;
}

void TEffectProcessor::Seed(std::uint32_t seed) {
  std::lock_guard lock(linesLock_);
  random_.Seed(seed);
}

int TEffectProcessor::LineCount() const {
  std::lock_guard lock(linesLock_);
  return static_cast<int>(OldFilmLines.size());
}

std::unique_ptr<TOLDLine> TEffectProcessor::NewLine(int width) {
  const int x = random_.Random(width);
  const double speed = (random_.Random(10) - 5) / 5.0;
  const int life = random_.Random(90) + 10;
  return std::make_unique<TOLDLine>(x, life, speed, 0);
}

void TEffectProcessor::ResetLines(int oldFilm, int width) {
  std::lock_guard lock(linesLock_);
  OldFilmLines.clear();
  for (int i = 0; i < std::max(oldFilm, 0) / 5 + 1; ++i) OldFilmLines.push_back(NewLine(width));
}

void TEffectProcessor::ApplyEffects(TBitmap& frame, const TTree& entry) {
  const TEffectRect r = EffectRegionIn(entry, frame.Width(), frame.Height());
  if (r.Empty()) return;
  const TEffectValues values = EffectValuesOf(entry);
  std::lock_guard lock(linesLock_);
  if (r.Width() == frame.Width() && r.Height() == frame.Height()) {
    Process(frame, values);  // the whole frame needs no copies
    return;
  }
  Fit(region_, r.Width(), r.Height());
  CopyRect(frame, r.Left, r.Top, region_);
  Process(region_, values);
  PasteRect(region_, frame, r.Left, r.Top);
}

void TEffectProcessor::ProcessRegion(TBitmap& region, const TEffectValues& values) {
  std::lock_guard lock(linesLock_);
  Process(region, values);
}

void TEffectProcessor::Process(TBitmap& region, const TEffectValues& values) {
  if (region.Empty()) return;
  if (values.OldFilm != 0) OldFilmStep(region);
  EffectChain(region, values);
}

void TEffectProcessor::OldFilmStep(TBitmap& region) {
  const int w = region.Width(), h = region.Height();
  // Only the columns the lines paint differ from the clean picture, so only they are kept:
  // cleanColumn_[x] is the index of column x's clean copy in clean_, or -1.
  cleanColumn_.assign(static_cast<std::size_t>(w), -1);
  int kept = 0;
  const auto keep = [&](long x) {
    if (x < 0 || x >= w || cleanColumn_[static_cast<std::size_t>(x)] >= 0) return;
    if (clean_.Width() < kept + 1 || clean_.Height() != h) {
      TBitmap wider(std::max(8, 2 * (kept + 1)), h);
      for (int y = 0; y < h && kept > 0; ++y)
        std::memcpy(wider.ScanLine(y), clean_.ScanLine(y), static_cast<std::size_t>(kept) * 3);
      clean_ = std::move(wider);
    }
    for (int y = 0; y < h; ++y) std::memcpy(clean_.ScanLine(y) + kept * 3, region.ScanLine(y) + x * 3, 3);
    cleanColumn_[static_cast<std::size_t>(x)] = kept++;
  };
  // A dead line is replaced at the end of the list; the one that moves into its place waits
  // for the next frame.
  const std::size_t count = OldFilmLines.size();
  for (std::size_t i = 0; i < count; ++i) {
    keep(OldFilmLines[i]->Column());
    OldFilmLines[i]->Draw(region);
    if (OldFilmLines[i]->Dead) {
      OldFilmLines.erase(OldFilmLines.begin() + static_cast<std::ptrdiff_t>(i));
      OldFilmLines.push_back(NewLine(w));
    }
  }
  // Dust: W x H bytes of the clean picture put back at random, counted as packed rows from
  // the bottom. Every draw is made; only those that land on a painted column change a byte.
  const std::uint32_t rowBytes = static_cast<std::uint32_t>(w) * 3;
  const int n = w * h * 3;
  const TDivider divide(rowBytes);
  constexpr int kChunk = 4096;
  dust_.resize(kChunk);
  for (int done = 0; done < w * h; done += kChunk) {
    const int chunk = std::min(kChunk, w * h - done);
    random_.Fill(dust_.data(), chunk, n);
    if (kept == 0) continue;
    for (int k = 0; k < chunk; ++k) {
      const auto p = static_cast<std::uint32_t>(dust_[static_cast<std::size_t>(k)]);
      const std::uint32_t row = divide(p);
      const std::uint32_t byte = p - row * rowBytes;
      const int copy = cleanColumn_[byte / 3];
      if (copy < 0) continue;
      const int y = h - 1 - static_cast<int>(row);
      region.ScanLine(y)[byte] = clean_.ScanLine(y)[copy * 3 + static_cast<int>(byte % 3)];
    }
  }
  if (overlay_ && overlay_->NextFrame(overlayFrame_) && !overlayFrame_.Empty()) {
    Fit(scaledOverlay_, w, h);
    fx::ResizeBilinear(overlayFrame_, scaledOverlay_);
    fx::MultiplyBlend(region, scaledOverlay_);
  }
}

void TEffectProcessor::EffectChain(TBitmap& b, const TEffectValues& v) {
  if (v.Brightness != 0) fx::Lightness(b, v.Brightness, v.Brightness, v.Brightness);
  if (v.Mosaic != 0) fx::Mosaic(b, v.Mosaic, v.Mosaic);
  if (v.Contrast != 0) fx::Contrast(b, v.Contrast);
  if (v.Saturation != 0 && v.OldFilm == 0) fx::SaturationMix(b, 256 + v.Saturation);
  if (v.Blur != 0) fx::Blur(b, v.Blur);
  if (v.Sharpen != 0) fx::Sharpen(b, v.Sharpen);
  if (v.Emboss != 0) fx::Emboss(b, v.Emboss);
  if (v.Noise != 0) fx::ColourNoise(b, v.Noise, random_);
  if (v.OldFilm != 0) fx::SaturationMix(b, std::max(0, 128 - 4 * v.OldFilm));
  // Red, then green, then blue: each touches its own channel only, so one pass does all three.
  if (v.Red != 0 || v.Green != 0 || v.Blue != 0) fx::Lightness(b, v.Red, v.Green, v.Blue);
}

}  // namespace vm
