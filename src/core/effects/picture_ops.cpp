#include "core/effects/picture_ops.h"

#include <algorithm>
#include <vector>

namespace vm::fx {
namespace {

inline std::uint8_t Clamp255(int v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// A work buffer of this thread that keeps its memory from frame to frame (the same sizes come
// every frame of a conversion); its content is left over from the last use.
template <typename T>
std::vector<T>& Scratch(std::size_t size) {
  thread_local std::vector<T> buffer;
  if (buffer.size() < size) buffer.resize(size);
  return buffer;
}

// Row yb counted from the bottom.
inline std::uint8_t* RowUp(TBitmap& b, int yb) {
  return b.ScanLine(b.Height() - 1 - yb);
}

// The bytes of a pixel's neighbour, its column clamped to the row.
inline int ClampedColumn(int x, int width) {
  return x < 0 ? 0 : (x >= width ? width - 1 : x);
}

// The hottest loops get a second, AVX2 build, chosen when the processor has it; the results are
// the same integer arithmetic either way.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define VM_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VM_VECTOR_CLONES
#endif

// The four-neighbour rules on one channel value each (bl, br: the row below; al, ar: above).
inline std::uint8_t BlurValue(int bl, int br, int al, int ar, int) {
  return static_cast<std::uint8_t>((bl + br + al + ar) >> 2);
}
// Weights 1, 1, 1, 1, -10: the sum over -6 (division truncates toward zero).
inline std::uint8_t SharpenValue(int bl, int br, int al, int ar, int c) {
  return Clamp255((10 * c - (bl + br + al + ar)) / 6);
}
// Weights 4, 4 below, -4, -4 above, 10 in the centre, divisor 10.
inline std::uint8_t EmbossValue(int bl, int br, int al, int ar, int c) {
  return Clamp255((4 * (bl + br - al - ar) + 10 * c) / 10);
}

// The middle of a row, bytes from .. to - 1, whose neighbours need no clamping.
using TMiddle = void (*)(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int, int, int);

#define VM_DIAGONAL_MIDDLE(name, value)                                                                     \
  VM_VECTOR_CLONES void name(std::uint8_t* __restrict out, const std::uint8_t* __restrict a,                \
                             const std::uint8_t* __restrict b, int from, int to, int off) {                 \
    for (int i = from; i < to; ++i) out[i] = value(a[i - off], a[i + off], b[i - off], b[i + off], out[i]); \
  }
VM_DIAGONAL_MIDDLE(BlurMiddle, BlurValue)
VM_DIAGONAL_MIDDLE(SharpenMiddle, SharpenValue)
VM_DIAGONAL_MIDDLE(EmbossMiddle, EmbossValue)
#undef VM_DIAGONAL_MIDDLE

// One row of a four-neighbour operation: out[x] = F(lo[x-d], lo[x+d], hi[x-d], hi[x+d], out[x]).
// When neither neighbour row is the row itself, the middle runs without clamping over whole
// rows of bytes; otherwise every pixel is taken in order, reading what earlier ones wrote.
template <typename F>
void DiagonalRow(std::uint8_t* row, const std::uint8_t* lo, const std::uint8_t* hi, int width, int d, F f,
                 TMiddle middle) {
  const bool separate = lo != row && hi != row;
  const int begin = separate ? std::min(d, width) : width;
  const int end = separate ? std::max(begin, width - d) : width;
  const auto edge = [&](int x) {
    const int l = ClampedColumn(x - d, width) * 3, r = ClampedColumn(x + d, width) * 3;
    for (int c = 0; c < 3; ++c)
      row[x * 3 + c] = f(lo[l + c], lo[r + c], hi[l + c], hi[r + c], row[x * 3 + c]);
  };
  for (int x = 0; x < begin; ++x) edge(x);
  if (end > begin) middle(row, lo, hi, begin * 3, end * 3, d * 3);
  for (int x = std::max(begin, end); x < width && separate; ++x) edge(x);
}

template <typename F>
void DiagonalPass(TBitmap& bitmap, int d, F f, TMiddle middle) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w <= 0 || h <= 0 || d <= 0) return;
  for (int yb = 0; yb < h; ++yb)
    DiagonalRow(RowUp(bitmap, yb), RowUp(bitmap, std::max(0, yb - d)), RowUp(bitmap, std::min(h - 1, yb + d)),
                w, d, f, middle);
}

VM_VECTOR_CLONES void SaturationRow(std::uint8_t* __restrict p, const int* __restrict g, int bytes, int s) {
  for (int i = 0; i < bytes; ++i) p[i] = Clamp255(g[i] + (((p[i] + 1) * s) >> 8));
}

VM_VECTOR_CLONES void NoiseRow(std::uint8_t* __restrict p, const std::int32_t* __restrict n, int bytes,
                               int half) {
  for (int i = 0; i < bytes; ++i) p[i] = Clamp255(p[i] + n[i] - half);
}

VM_VECTOR_CLONES void BetweenRows(std::uint8_t* __restrict out, const std::uint8_t* __restrict a,
                                  const std::uint8_t* __restrict b, std::size_t bytes, int f) {
  for (std::size_t i = 0; i < bytes; ++i)
    out[i] = static_cast<std::uint8_t>(a[i] + (((b[i] - a[i]) * f) >> 16));
}

VM_VECTOR_CLONES void MultiplyRow(std::uint8_t* __restrict p, const std::uint8_t* __restrict q, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>((p[i] * q[i]) >> 8);
}

}  // namespace

void Ramp(TCurve& table, int firstIndex, int startValue, int lastIndex, int endValue) {
  if (lastIndex <= firstIndex) return;
  const std::int64_t step =
      (static_cast<std::int64_t>(endValue - startValue + 1) * 65536) / (lastIndex - firstIndex);
  for (int k = 0; k <= lastIndex - firstIndex; ++k) {
    const int index = firstIndex + k;
    if (index < 0 || index > 255) continue;
    const std::int64_t v = (static_cast<std::int64_t>(startValue) * 65536 + k * step) / 65536;
    table[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
  }
}

TCurve LightnessCurve(int a) {
  TCurve t{};
  a = std::clamp(a, -255, 255);
  if (a < 0)
    Ramp(t, 0, 0, 255, 255 + a);
  else
    Ramp(t, 0, a, 255, 255);
  return t;
}

TCurve ContrastCurve(int a) {
  TCurve t{};
  a = std::clamp(a, -255, 255);
  if (a < 0) {
    Ramp(t, 0, -a, 255, 255 + a);
    return t;
  }
  for (int i = 0; i < a; ++i) t[static_cast<std::size_t>(i)] = 0;
  Ramp(t, a, 0, 255 - a, 255);
  for (int i = 256 - a; i <= 255; ++i) t[static_cast<std::size_t>(i)] = 255;
  return t;
}

void ApplyCurves(TBitmap& bitmap, const TCurve& red, const TCurve& green, const TCurve& blue) {
  const int w = bitmap.Width();
  if (red == green && green == blue) {  // one curve: a straight run over the row's bytes
    for (int y = 0; y < bitmap.Height(); ++y) {
      std::uint8_t* p = bitmap.ScanLine(y);
      for (int i = 0; i < w * 3; ++i) p[i] = red[p[i]];
    }
    return;
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      p[0] = blue[p[0]];
      p[1] = green[p[1]];
      p[2] = red[p[2]];
    }
  }
}

void Lightness(TBitmap& bitmap, int red, int green, int blue) {
  ApplyCurves(bitmap, LightnessCurve(red), LightnessCurve(green), LightnessCurve(blue));
}

void Contrast(TBitmap& bitmap, int amount) {
  const TCurve t = ContrastCurve(amount);
  ApplyCurves(bitmap, t, t, t);
}

void SaturationMix(TBitmap& bitmap, int s) {
  // Per row: the grey part of every pixel first, then every byte in one straight run.
  const int w = bitmap.Width();
  std::vector<int>& base = Scratch<int>(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* __restrict p = bitmap.ScanLine(y);
    int* __restrict g = base.data();
    for (int x = 0; x < w; ++x) {
      const int m = (p[3 * x] + p[3 * x + 1] + p[3 * x + 2]) / 3 + 1;
      g[3 * x] = g[3 * x + 1] = g[3 * x + 2] = m - ((m * s) >> 8);
    }
    SaturationRow(p, g, w * 3, s);
  }
}

void Mosaic(TBitmap& bitmap, int bw, int bh) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (bw <= 0 || bh <= 0 || w <= 0 || h <= 0) return;
  const int dx = bw / 2 + bw % 2, dy = bh / 2 + bh % 2;
  // Blocks are visited from the bottom-left; the pixel a block takes lies in that block or in
  // one above or to the right of it, which is not visited yet.
  for (int by = 0; by < h; by += bh) {
    const int rows = std::min(bh, h - by);
    for (int bx = 0; bx < w; bx += bw) {
      const int cols = std::min(bw, w - bx);
      const std::uint8_t* src = RowUp(bitmap, std::min(by + dy, h - 1)) + std::min(bx + dx, w - 1) * 3;
      const std::uint8_t b = src[0], g = src[1], r = src[2];
      for (int yb = by; yb < by + rows; ++yb) {
        std::uint8_t* p = RowUp(bitmap, yb) + bx * 3;
        for (int x = 0; x < cols; ++x, p += 3) {
          p[0] = b;
          p[1] = g;
          p[2] = r;
        }
      }
    }
  }
}

void Blur(TBitmap& bitmap, int passes) {
  for (int k = 1; k <= passes; ++k) DiagonalPass(bitmap, k, BlurValue, BlurMiddle);
}

void Sharpen(TBitmap& bitmap, int distance) {
  DiagonalPass(bitmap, distance, SharpenValue, SharpenMiddle);
}

void Emboss(TBitmap& bitmap, int distance) {
  DiagonalPass(bitmap, distance, EmbossValue, EmbossMiddle);
}

void ColourNoise(TBitmap& bitmap, int amplitude, TEffectRandom& random) {
  if (amplitude <= 0) return;
  const int half = amplitude / 2;
  const int bytes = bitmap.Width() * 3;
  std::vector<std::int32_t>& noise = Scratch<std::int32_t>(static_cast<std::size_t>(bytes));
  for (int y = 0; y < bitmap.Height(); ++y) {
    random.Fill(noise.data(), bytes, amplitude);
    NoiseRow(bitmap.ScanLine(y), noise.data(), bytes, half);
  }
}

void ResizeBilinear(const TBitmap& source, TBitmap& destination) {
  const int ws = source.Width(), hs = source.Height(), wd = destination.Width(), hd = destination.Height();
  if (ws <= 0 || hs <= 0 || wd <= 0 || hd <= 0) return;
  const std::int64_t xstep = (static_cast<std::int64_t>(ws - 1) * 65536) / wd;
  const std::int64_t ystep = (static_cast<std::int64_t>(hs - 1) * 65536) / hd;
  std::vector<int> left(static_cast<std::size_t>(wd)), right(left.size()), fraction(left.size());
  for (int x = 0; x < wd; ++x) {
    const std::int64_t at = x * xstep;
    const int ix = static_cast<int>(at >> 16);
    left[static_cast<std::size_t>(x)] = ix * 3;
    right[static_cast<std::size_t>(x)] = std::min(ix + 1, ws - 1) * 3;
    fraction[static_cast<std::size_t>(x)] = static_cast<int>(at & 0xFFFF);
  }
  // Across first: every source row once at the destination's width; then each destination
  // row between two of those (rows from the bottom in both pictures).
  const std::size_t rowBytes = static_cast<std::size_t>(wd) * 3;
  std::vector<std::uint8_t>& across = Scratch<std::uint8_t>(rowBytes * static_cast<std::size_t>(hs));
  for (int sy = 0; sy < hs; ++sy) {
    const std::uint8_t* in = source.ScanLine(sy);
    std::uint8_t* out = across.data() + rowBytes * static_cast<std::size_t>(sy);
    for (int x = 0; x < wd; ++x, out += 3) {
      const std::size_t xi = static_cast<std::size_t>(x);
      const int l = left[xi], r = right[xi], fx = fraction[xi];
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>(in[l + c] + (((in[r + c] - in[l + c]) * fx) >> 16));
    }
  }
  for (int yb = 0; yb < hd; ++yb) {
    const std::int64_t at = yb * ystep;
    const int iy = static_cast<int>(at >> 16), fy = static_cast<int>(at & 0xFFFF);
    BetweenRows(
        destination.ScanLine(hd - 1 - yb), across.data() + rowBytes * static_cast<std::size_t>(hs - 1 - iy),
        across.data() + rowBytes * static_cast<std::size_t>(hs - 1 - std::min(iy + 1, hs - 1)), rowBytes, fy);
  }
}

void MultiplyBlend(TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return;
  const int bytes = a.Width() * 3;
  for (int y = 0; y < a.Height(); ++y) MultiplyRow(a.ScanLine(y), b.ScanLine(y), bytes);
}

}  // namespace vm::fx
