/*
 * Turns the effect options into a TEffectRequest and moves it onto a list entry and a conversion.
 * Each reader from AddEffectReaders writes straight into the caller's request. ApplyEffectRequest
 * then copies the values and region onto the entry, checked against the source size. TCliEffects
 * runs Prepare once, StartEntry before each file and Apply on each frame.
 */
#include "cli/effect_args.h"

#include <cerrno>
#include <cstdlib>

namespace vm::cli {
namespace {

// Accepts a whole decimal number in [min, max]. Trailing text, out-of-range and overflowing input
// (strtoll sets ERANGE) all fail: "12x" stops at 'x', and "-5" with min 0 is rejected. value is
// written even when false is returned.
bool ParseWhole(const std::string& text, long long min, long long max, long long& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == 0 && value >= min && value <= max;
}

bool ParseRegion(const std::string& text, TEffectRequest::TRegion& region) {
  long long v[4];
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    // The first three fields end at a colon and the last runs to the end. "10:20:300:200" gives
    // 10, 20, 300 and 200, while "1:2:3:4:5" leaves "4:5" as the last field and fails.
    const std::size_t colon = i < 3 ? text.find(':', pos) : text.size();
    if (colon == std::string::npos || !ParseWhole(text.substr(pos, colon - pos), 0, 100000, v[i]))
      return false;
    pos = colon + 1;
  }
  region = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
  // Empty or inverted regions fail, so 10:20:10:200 has no width. region is already written by
  // then, so callers must ignore it on false.
  return region.Right > region.Left && region.Bottom > region.Top;
}

}  // namespace

void AddEffectReaders(std::map<std::string, TOptionReader>& readers, TEffectRequest& request) {
  for (const TEffectKind& kind : EffectKinds())
    readers[kind.Option] = [&request, &kind](const std::string& v) {
      long long n = 0;
      if (!ParseWhole(v, kind.Min, kind.Max, n)) return false;
      request.Values.*kind.Value = static_cast<int>(n);
      return true;
    };
  readers["--effect-region"] = [&request](const std::string& v) {
    TEffectRequest::TRegion region;
    if (!ParseRegion(v, region)) return false;
    request.Region = region;
    return true;
  };
}

const char* EffectUsage() {
  return "  --brightness N         lighten (1..255) or darken (-1..-255) the picture\n"
         "  --contrast N           more (1..255) or less (-1..-255) contrast\n"
         "  --saturation N         more (1..255) or less (-1..-255) colour; ignored with --old-film\n"
         "  --mosaic N             blocks of N x N pixels (0..30)\n"
         "  --blur N               N blur passes (0..10)\n"
         "  --sharpen N            sharpen at a distance of N pixels (0..10)\n"
         "  --emboss N             emboss at a distance of N pixels (0..10)\n"
         "  --noise N              colour noise of amplitude N (0..255)\n"
         "  --old-film N           scratches, dust and faded colour of old film (0..30)\n"
         "  --red N, --green N, --blue N\n"
         "                         lightness of one colour channel (-255..255)\n"
         "  --effect-region L:T:R:B\n"
         "                         apply the effects only between the left and right edge x and\n"
         "                         the top and bottom edge y, in source pixels (default: the\n"
         "                         whole picture)\n";
}

bool ApplyEffectRequest(const TEffectRequest& request, TTree& e, std::string& error) {
  // When every value is zero, nothing is turned on and a given region is dropped.
  if (request.Values == TEffectValues{}) return true;
  StoreEffectValues(request.Values, e);
  e.EffectOn = true;
  e.EffectWholeFrame = !request.Region;
  if (!request.Region) return true;
  const TEffectRequest::TRegion& r = *request.Region;
  // Parsing keeps Left and Top below Right and Bottom, so only the far edges need checking. A
  // region equal to the picture, 0:0:1920:1080 on 1920x1080, passes.
  if (r.Right > e.SourceWidth || r.Bottom > e.SourceHeight) {
    error = "the effect region " + std::to_string(r.Left) + ":" + std::to_string(r.Top) + ":" +
            std::to_string(r.Right) + ":" + std::to_string(r.Bottom) + " lies outside the " +
            std::to_string(e.SourceWidth) + "x" + std::to_string(e.SourceHeight) + " picture";
    return false;
  }
  e.EffectLeft = r.Left;
  e.EffectTop = r.Top;
  e.EffectRight = r.Right;
  e.EffectBottom = r.Bottom;
  return true;
}

bool TCliEffects::Prepare(const TEffectRequest& request, const std::string& programDir) {
  if (request.Values.OldFilm == 0) return true;
  // The file name is appended directly, so programDir must end with a separator. With OldFilm 0
  // this is skipped and overlay_ stays null.
  if (!overlayProbe_.Open(programDir + "data/oldfilm.dat")) return false;
  overlay_ = std::make_unique<TProbeOverlay>(overlayProbe_);
  processor_.SetOverlay(overlay_.get());
  return true;
}

void TCliEffects::StartEntry(const TTree& entry) {
  if (!entry.EffectOn || entry.OldFilm == 0) return;
  const TEffectRect r = EffectRegionIn(entry, entry.SourceWidth, entry.SourceHeight);
  processor_.ResetLines(entry.OldFilm, r.Width());
  if (overlay_) overlay_->Rewind();
}

}  // namespace vm::cli
