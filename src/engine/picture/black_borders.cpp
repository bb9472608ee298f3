#include "engine/picture/black_borders.h"

#include <algorithm>
#include <vector>

namespace vm {
namespace {

// Brightest and summed luma of each row or column.
struct TLines {
  std::vector<int> most;
  std::vector<long long> sum;
  int length = 0;  // pixels per line
  explicit TLines(int count, int length) : most(count, 0), sum(count, 0), length(length) {}
  int Mean(int i) const { return static_cast<int>(sum[static_cast<std::size_t>(i)] / std::max(length, 1)); }
};

// Compression rings at the picture's edge: up to this many lines of the bar next to it carry
// brighter pixels. They count as bar when they are dark on average, a small part of the
// brightness of the picture's edge beside them, and that edge is plainly bright; the edge of a
// dark picture never is.
constexpr int kRingingLines = 2;
constexpr int kRingingMean = 2 * kBorderTolerance;
constexpr int kBrightEdge = 4 * kBorderTolerance;

// How many lines from `from` (stepping by +1 or -1, before `end`) are ringing.
int RingingLines(const TLines& lines, int from, int step, int end, int black) {
  for (int n = 1; n <= kRingingLines; ++n) {
    const int edge = from + n * step;
    if (edge == end) return 0;
    const int edgeMean = lines.Mean(edge) - black;
    if (edgeMean < kBrightEdge) continue;
    for (int i = from; i != edge; i += step) {
      const int mean = lines.Mean(i) - black;
      if (mean > kRingingMean || 4 * mean > edgeMean) return 0;
    }
    return n;
  }
  return 0;
}

// [first, last) of the lines brighter than the limit somewhere, moved past ringing; empty when none.
void Span(const TLines& lines, int count, int black, int& first, int& last) {
  const int limit = black + kBorderTolerance;
  first = 0;
  while (first < count && lines.most[static_cast<std::size_t>(first)] <= limit) ++first;
  last = count;
  while (last > first && lines.most[static_cast<std::size_t>(last - 1)] <= limit) --last;
  if (first >= last) return;
  // Ringing lies beside a bar: a picture reaching the frame's edge keeps its outer lines.
  if (first > 0) first += RingingLines(lines, first, 1, last, black);
  if (last < count) last -= RingingLines(lines, last - 1, -1, first - 1, black);
}

}  // namespace

TPictureArea PictureArea(const TLumaPlane& luma) {
  const int w = luma.Width();
  const int h = luma.Height();
  if (w <= 0 || h <= 0) return {};
  TLines rows(h, w);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = luma.Row(y);
    int most = 0;
    long long sum = 0;
    for (int x = 0; x < w; ++x) {
      most = std::max<int>(most, row[x]);
      sum += row[x];
    }
    rows.most[static_cast<std::size_t>(y)] = most;
    rows.sum[static_cast<std::size_t>(y)] = sum;
  }
  int top = 0, bottom = 0;
  Span(rows, h, luma.Black(), top, bottom);
  if (top >= bottom) return {};
  // Columns over the picture's rows only: the bars above and below would darken their means.
  TLines columns(w, bottom - top);
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* row = luma.Row(y);
    for (int x = 0; x < w; ++x) {
      auto& most = columns.most[static_cast<std::size_t>(x)];
      most = std::max<int>(most, row[x]);
      columns.sum[static_cast<std::size_t>(x)] += row[x];
    }
  }
  int left = 0, right = 0;
  Span(columns, w, luma.Black(), left, right);
  if (left >= right) return {};
  return {left, top, right, bottom};
}

TPictureArea Joined(const TPictureArea& a, const TPictureArea& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

TPictureArea Aligned(TPictureArea a, int shiftX, int shiftY, int width, int height) {
  const int stepX = 1 << shiftX;
  const int stepY = 1 << shiftY;
  a.Left = a.Left / stepX * stepX;
  a.Top = a.Top / stepY * stepY;
  a.Right = std::min((a.Right + stepX - 1) / stepX * stepX, width);
  a.Bottom = std::min((a.Bottom + stepY - 1) / stepY * stepY, height);
  return a;
}

TPictureArea Turned(const TPictureArea& a, int width, int height, int rotation) {
  switch (rotation) {
    case 90:
      return {height - a.Bottom, a.Left, height - a.Top, a.Right};
    case 180:
      return {width - a.Right, height - a.Bottom, width - a.Left, height - a.Top};
    case 270:
      return {a.Top, width - a.Right, a.Bottom, width - a.Left};
    default:
      return a;
  }
}

}  // namespace vm
