#pragma once
// Where a picture lies when it is fitted into a view and centred: the arithmetic of the
// picture views, without Qt, so the editors' coordinate classes use the very same numbers.
namespace vm {

struct TViewPlace {
  int X = 0;
  int Y = 0;
  int Width = 0;  // 0 x 0 when nothing can be shown
  int Height = 0;
};

// pixelAspect is the width over height of one picture pixel (anamorphic video shows wider or
// narrower than it is stored); 0 or less counts as square.
TViewPlace FitCentred(int pictureWidth, int pictureHeight, double pixelAspect, int viewWidth, int viewHeight);

}  // namespace vm
