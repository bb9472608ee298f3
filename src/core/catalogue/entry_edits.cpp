/*
 * Copies a file's own edits field by field from one list entry to another, in two groups. One is
 * clip and crop, with the crop bands, scales and edges; the other is the picture effects with
 * their area, band and colour values. CopyEntryEdits runs both, and neither touches profile
 * settings, names or state.
 */
#include "core/catalogue/entry_edits.h"

namespace vm {

// Every field of `to` is overwritten, switches included, so a source without a clip also clears a
// clip the target had.
void CopyClipAndCrop(const TTree& from, TTree& to) {
  to.ClipOn = from.ClipOn;
  to.ClipStart = from.ClipStart;
  to.ClipEnd = from.ClipEnd;

  to.CropOn = from.CropOn;
  to.CropLeft = from.CropLeft;
  to.CropRight = from.CropRight;
  to.CropTop = from.CropTop;
  to.CropBottom = from.CropBottom;
  to.CropBandLeft = from.CropBandLeft;
  to.CropBandRight = from.CropBandRight;
  to.CropBandTop = from.CropBandTop;
  to.CropBandBottom = from.CropBandBottom;
  to.CropScaleX = from.CropScaleX;
  to.CropScaleY = from.CropScaleY;
  to.EdgeLeft = from.EdgeLeft;
  to.EdgeRight = from.EdgeRight;
  to.EdgeTop = from.EdgeTop;
  to.EdgeBottom = from.EdgeBottom;
}

// The effect switch and all its values travel together, so a switched-off effect still carries its
// settings across.
void CopyEffects(const TTree& from, TTree& to) {
  to.EffectOn = from.EffectOn;
  to.EffectWholeFrame = from.EffectWholeFrame;
  to.EffectScaleX = from.EffectScaleX;
  to.EffectScaleY = from.EffectScaleY;
  to.EffectLeft = from.EffectLeft;
  to.EffectTop = from.EffectTop;
  to.EffectRight = from.EffectRight;
  to.EffectBottom = from.EffectBottom;
  to.BandLeft = from.BandLeft;
  to.BandTop = from.BandTop;
  to.BandRight = from.BandRight;
  to.BandBottom = from.BandBottom;
  to.Brightness = from.Brightness;
  to.Mosaic = from.Mosaic;
  to.Contrast = from.Contrast;
  to.Saturation = from.Saturation;
  to.Blur = from.Blur;
  to.Sharpen = from.Sharpen;
  to.Emboss = from.Emboss;
  to.Noise = from.Noise;
  to.OldFilm = from.OldFilm;
  to.Red = from.Red;
  to.Green = from.Green;
  to.Blue = from.Blue;
}

void CopyEntryEdits(const TTree& from, TTree& to) {
  CopyClipAndCrop(from, to);
  CopyEffects(from, to);
}

}  // namespace vm
