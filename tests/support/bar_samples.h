#pragma once
// Small sources with and without black bars, shared by the tests of the bar finder, the crop
// window and the command line (made once, cached in the build tree).
#include <string>

#include "support/test_paths.h"

namespace vmtest {

// 320x180 H.264 with a 320x134 picture from row 23 between black bars (padded as RGB, so
// the picture's edges stay on odd rows): the crop's edges are even, 22 and 158.
inline std::string LetterboxSample() {
  return Generate("bars-letterbox-23.mp4",
                  "-f lavfi -i testsrc2=duration=2:size=320x134:rate=10 -vf format=rgb24,pad=320:180:0:23 "
                  "-c:v libx264 -g 5 -pix_fmt yuv420p");
}

// The letterbox source stored as it is and shown turned a quarter clockwise.
inline std::string TurnedLetterboxSample() {
  return Generate("bars-letterbox-23-turned.mp4",
                  "-i '" + LetterboxSample() + "' -c copy -metadata:s:v rotate=90");
}

// 10-bit 320x180 with a 240x180 picture between bars left and right (pillarbox).
inline std::string PillarboxSample() {
  return Generate("bars-pillarbox-10bit.mkv",
                  "-f lavfi -i testsrc2=duration=2:size=240x180:rate=10 -vf pad=320:180:40:0 -c:v ffv1 "
                  "-pix_fmt yuv420p10le");
}

// A night: a sky of noise around black over a dim town, no bars. An average of the sky's
// rows is black; their brightest pixels are not.
inline std::string NightSample() {
  return Generate(
      "bars-night.mp4",
      "-f lavfi -i 'color=c=black:s=320x100:r=10:d=2,noise=alls=16:allf=t[sky];"
      "testsrc2=s=320x80:r=10:d=2,eq=brightness=-0.3[town];[sky][town]vstack,format=yuv420p[out0]' "
      "-c:v libx264 -g 5");
}

// Two black seconds (a fade), then three seconds letterboxed as LetterboxSample().
inline std::string BlackThenLetterboxSample() {
  return Generate("bars-black-then-letterbox.mp4",
                  "-f lavfi -i 'color=c=black:s=320x180:r=10:d=2[black];testsrc2=s=320x134:r=10:d=3,"
                  "format=rgb24,pad=320:180:0:23[film];[black][film]concat,format=yuv420p[out0]' "
                  "-c:v libx264 -g 5");
}

// A full picture without bars, full-range JPEG pictures.
inline std::string NoBarsSample() {
  return Generate("bars-none.avi", "-f lavfi -i testsrc2=duration=2:size=320x180:rate=10 -c:v mjpeg");
}

// Pictures stored as RGB (no luma of their own): a 200x100 picture at 60,40 in 320x180.
inline std::string WindowboxRgbSample() {
  return Generate("bars-windowbox-rgb.mkv",
                  "-f lavfi -i testsrc2=duration=1:size=200x100:rate=5 -vf pad=320:180:60:40 -c:v png "
                  "-pix_fmt rgb24");
}

}  // namespace vmtest
