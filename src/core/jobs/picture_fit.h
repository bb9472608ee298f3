#pragma once
// Fitting a source picture into a profile's frame with black bars, keeping its proportions.
namespace vm {

struct TPictureFit {
  int Width = 0;  // the picture inside the bars
  int Height = 0;
  int PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0;
};

// Picture plus bars fill frameWidth x frameHeight; each bar is even. A source of unknown
// size (0 or less) is stretched to the frame without bars. pixelAspect is the width over
// height of one source pixel (DVD, DV, anamorphic video); 0 or less counts as square.
TPictureFit FitPicture(int sourceWidth, int sourceHeight, int frameWidth, int frameHeight,
                       double pixelAspect = 1.0);

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double value);

}  // namespace vm
