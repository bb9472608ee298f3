#pragma once
// The largest rectangle of a picture's proportions that fits a box, centred in it.
namespace vm {

struct TFitRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Margins are rounded half to even. Box boxWidth x boxHeight, picture width x height (both non-empty).
TFitRect FitCentred(int boxWidth, int boxHeight, int width, int height);

}  // namespace vm
