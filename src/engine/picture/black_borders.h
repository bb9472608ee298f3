#pragma once
// Where the picture lies inside black borders, on one picture's luma. A row or column is
// border only when every pixel of it is near black: a dark scene has some brighter pixels in
// its rows and keeps them, where an average would count them as black. The one exception is
// the ringing that compression leaves in the bar right beside a bright picture edge.
#include "engine/picture/luma_plane.h"

namespace vm {

// Right and bottom are exclusive.
struct TPictureArea {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
  bool operator==(const TPictureArea&) const = default;
};

// Steps (of 255) above the black level that a border pixel may reach: compression leaves
// bars a little grey near the picture, while anything a viewer can tell from black is more.
inline constexpr int kBorderTolerance = 10;

// The area inside the black borders; empty when the whole picture is black.
TPictureArea PictureArea(const TLumaPlane& luma);

// The smallest rectangle holding both; an empty area adds nothing.
TPictureArea Joined(const TPictureArea& a, const TPictureArea& b);

// The area widened to edges on multiples of 1 << shiftX and 1 << shiftY (chroma samples),
// within a frame of width x height.
TPictureArea Aligned(TPictureArea area, int shiftX, int shiftY, int width, int height);

// The area in a picture of width x height (as stored) once the picture is turned clockwise by
// rotation degrees (0, 90, 180, 270), as the crop edges count it.
TPictureArea Turned(const TPictureArea& area, int width, int height, int rotation);

}  // namespace vm
