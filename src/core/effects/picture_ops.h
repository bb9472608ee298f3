#pragma once
// The picture operations of the video effects, on 24-bit bitmaps, with the exact integer
// arithmetic the converted files must match. Rows "from the bottom" are counted upward from
// the picture's bottom row; the operations that care about direction visit rows in that order,
// each from left to right, in place (a neighbour already visited gives its new value).
// Coordinates outside the picture are clamped to the nearest edge; results to 0..255.
#include <array>
#include <cstdint>

#include "common/bitmap.h"
#include "core/effects/effect_random.h"

namespace vm::fx {

using TCurve = std::array<std::uint8_t, 256>;

// A straight segment of a curve from (firstIndex, startValue) to (lastIndex, endValue) in
// 16.16 fixed point; nothing when lastIndex <= firstIndex.
void Ramp(TCurve& table, int firstIndex, int startValue, int lastIndex, int endValue);
TCurve LightnessCurve(int amount);  // -255 .. 255; 0 is the identity
TCurve ContrastCurve(int amount);   // -255 .. 255

// Each channel through its own curve.
void ApplyCurves(TBitmap& bitmap, const TCurve& red, const TCurve& green, const TCurve& blue);
void Lightness(TBitmap& bitmap, int red, int green, int blue);
void Contrast(TBitmap& bitmap, int amount);
// Mixes each channel with the pixel's grey: 256 keeps the colour (one step lighter), 0 is grey.
void SaturationMix(TBitmap& bitmap, int s);
// Blocks w x h from the bottom-left corner, each the colour of one pixel inside it.
void Mosaic(TBitmap& bitmap, int w, int h);
// Passes 1..n, pass k averaging the four diagonal neighbours at distance k.
void Blur(TBitmap& bitmap, int passes);
// Five-point convolutions over the diagonal neighbours at distance d and the centre.
void Sharpen(TBitmap& bitmap, int distance);
void Emboss(TBitmap& bitmap, int distance);
// Adds Random(a) - a div 2 to every channel of every pixel.
void ColourNoise(TBitmap& bitmap, int amplitude, TEffectRandom& random);
// Scales source into destination's size (set by the caller), 16-bit fractions.
void ResizeBilinear(const TBitmap& source, TBitmap& destination);
// a := a * b shr 8, byte by byte; nothing when the sizes differ.
void MultiplyBlend(TBitmap& a, const TBitmap& b);

}  // namespace vm::fx
