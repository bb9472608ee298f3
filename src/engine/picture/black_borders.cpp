#include "engine/picture/black_borders.h"

#include <algorithm>
#include <vector>

namespace vm {

TPictureArea PictureArea(const TLumaPlane& luma) {
  const int w = luma.Width();
  const int h = luma.Height();
  if (w <= 0 || h <= 0) return {};
  const int limit = luma.Black() + kBorderTolerance;
  std::vector<std::uint8_t> columnMax(static_cast<std::size_t>(w), 0);
  int top = -1, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = luma.Row(y);
    std::uint8_t rowMax = 0;
    for (int x = 0; x < w; ++x) {
      rowMax = std::max(rowMax, row[x]);
      columnMax[static_cast<std::size_t>(x)] = std::max(columnMax[static_cast<std::size_t>(x)], row[x]);
    }
    if (rowMax > limit) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  }
  if (top < 0) return {};
  int left = 0, right = w;
  while (left < w && columnMax[static_cast<std::size_t>(left)] <= limit) ++left;
  while (right > left && columnMax[static_cast<std::size_t>(right - 1)] <= limit) --right;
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
