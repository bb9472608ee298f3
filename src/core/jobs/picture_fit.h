#pragma once
// Fitting a source picture into a profile's frame keeping its proportions: with black bars
// into an exact frame, or without bars into a box the frame may shrink to.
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

// The largest frame of the source's shape as shown that fits in the box, turned whichever
// way suits the source (a portrait clip in a 1280x720 box gets at most 720x1280), never
// larger than the source as shown; each side a multiple of `alignment` (at least that).
// No bars. A source of unknown size gets the box itself.
TPictureFit FitInBox(int sourceWidth, int sourceHeight, int boxWidth, int boxHeight, double pixelAspect,
                     int alignment);

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double value);

}  // namespace vm
