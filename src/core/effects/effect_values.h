#pragma once
// The twelve effect values of a list entry, the table that names them (window tabs, detail
// lines, command-line options, ranges) and the texts of an entry's "Effect" node.
#include <array>
#include <string>
#include <vector>

#include "core/catalogue/tree_entry.h"

namespace vm {

struct TEffectValues {
  int Brightness = 0;
  int Contrast = 0;
  int Saturation = 0;
  int Mosaic = 0;
  int Blur = 0;
  int Sharpen = 0;
  int Emboss = 0;
  int Noise = 0;
  int OldFilm = 0;
  int Red = 0;
  int Green = 0;
  int Blue = 0;

  bool operator==(const TEffectValues&) const = default;
};

// One effect in the order of the window's tabs and the node's detail lines.
struct TEffectKind {
  const char* Caption;  // tab text: "Brightness", ..., "Old Film"
  const char* Option;   // command line: "--brightness", ..., "--old-film"
  int Min;
  int Max;
  int TEffectValues::*Value;
  int TTree::*Field;
};

const std::array<TEffectKind, 12>& EffectKinds();

TEffectValues EffectValuesOf(const TTree& entry);
void StoreEffectValues(const TEffectValues& values, TTree& entry);

// "Brightness = 20", ... for each value that is not 0, in the table's order.
std::vector<std::string> EffectDetailLines(const TEffectValues& values);

}  // namespace vm
