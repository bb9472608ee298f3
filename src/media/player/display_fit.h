#pragma once
// Where a picture goes in the drawing area: its display aspect and the fitted, centred
// rectangle with even sides.
namespace vm {

struct TDisplayRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// aspectSetting > 0: that ratio; < 0: the area's own (the picture fills it); 0: the
// picture's pixel shape (sample aspect, 1 when unknown) times width over height.
double DisplayAspect(double aspectSetting, double sampleAspect, int pictureWidth, int pictureHeight,
                     int areaWidth, int areaHeight);

TDisplayRect FitDisplayRect(int areaLeft, int areaTop, int areaWidth, int areaHeight, double aspect);

}  // namespace vm
