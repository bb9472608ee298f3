#pragma once
// The effect options of "vidmoor-cli convert" (--brightness ... --blue, --effect-region) and
// what they do to a file's entry and its conversion.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/effects/effect_processor.h"
#include "core/effects/effect_values.h"
#include "media/av_probe.h"

namespace vm::cli {

struct TEffectRequest {
  TEffectValues Values;  // all 0: no effects
  struct TRegion {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
  };
  std::optional<TRegion> Region;  // default: the whole frame
};

using TOptionReader = std::function<bool(const std::string&)>;

// One reader for each effect option, within the effect's range.
void AddEffectReaders(std::map<std::string, TOptionReader>& readers, TEffectRequest& request);

// "  --brightness N ..." lines for the usage text.
const char* EffectUsage();

// Sets the entry's effects; false with a message when the region lies outside its picture.
bool ApplyEffectRequest(const TEffectRequest& request, TTree& entry, std::string& error);

// The effects during a conversion: the processor, and the old-film overlay on a probe of
// its own.
class TCliEffects {
 public:
  // Opens data/oldfilm.dat when old film is asked for; false when it cannot be opened.
  bool Prepare(const TEffectRequest& request, const std::string& programDir);
  // Before each file: fresh scratch lines across the entry's region.
  void StartEntry(const TTree& entry);
  // The engine's frame hook (worker thread); the entry does not change during the run.
  void Apply(TBitmap& frame, const TTree& entry) { processor_.ApplyEffects(frame, entry); }

 private:
  TAVProbe overlayProbe_;
  std::unique_ptr<TProbeOverlay> overlay_;
  TEffectProcessor processor_;
};

}  // namespace vm::cli
