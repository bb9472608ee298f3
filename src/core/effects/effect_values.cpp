/*
 * Every copy between an entry's fields, the value struct and the detail lines goes through one
 * table of member pointers, so each effect's name, option, range and storage are paired in one
 * place.
 */
#include "core/effects/effect_values.h"

namespace vm {

const std::array<TEffectKind, 12>& EffectKinds() {
  using V = TEffectValues;
  // Built once on the first call; this order is the tab and detail-line order, and Min and Max
  // give each value's range.
  static const std::array<TEffectKind, 12> kinds = {{
      {"Brightness", "--brightness", -255, 255, &V::Brightness, &TTree::Brightness},
      {"Contrast", "--contrast", -255, 255, &V::Contrast, &TTree::Contrast},
      {"Saturation", "--saturation", -255, 255, &V::Saturation, &TTree::Saturation},
      {"Mosaic", "--mosaic", 0, 30, &V::Mosaic, &TTree::Mosaic},
      {"Blur", "--blur", 0, 10, &V::Blur, &TTree::Blur},
      {"Sharpen", "--sharpen", 0, 10, &V::Sharpen, &TTree::Sharpen},
      {"Emboss", "--emboss", 0, 10, &V::Emboss, &TTree::Emboss},
      {"Noise", "--noise", 0, 255, &V::Noise, &TTree::Noise},
      {"Old Film", "--old-film", 0, 30, &V::OldFilm, &TTree::OldFilm},
      {"Red", "--red", -255, 255, &V::Red, &TTree::Red},
      {"Green", "--green", -255, 255, &V::Green, &TTree::Green},
      {"Blue", "--blue", -255, 255, &V::Blue, &TTree::Blue},
  }};
  return kinds;
}

TEffectValues EffectValuesOf(const TTree& entry) {
  TEffectValues values;
  // Copies each field as it is, and nothing here clamps it to Min or Max.
  for (const TEffectKind& kind : EffectKinds()) values.*kind.Value = entry.*kind.Field;
  return values;
}

void StoreEffectValues(const TEffectValues& values, TTree& entry) {
  // The reverse of EffectValuesOf; fields of the entry outside the twelve are left alone.
  for (const TEffectKind& kind : EffectKinds()) entry.*kind.Field = values.*kind.Value;
}

std::vector<std::string> EffectDetailLines(const TEffectValues& values) {
  std::vector<std::string> lines;
  // Zero values are skipped, so Brightness 20 with Red -5 gives "Brightness = 20" then "Red = -5".
  for (const TEffectKind& kind : EffectKinds())
    if (const int v = values.*kind.Value; v != 0)
      lines.push_back(std::string(kind.Caption) + " = " + std::to_string(v));
  return lines;
}

}  // namespace vm
