#pragma once
// What a video stream shows: how far its pictures are turned for display, their upright
// size and pixel shape, and whether the stream is only a still (cover art).
#include "common/bitmap.h"
#include "engine/av_headers.h"

namespace vm {

// Clockwise quarter turns that make the stored picture upright: 0, 90, 180 or 270 degrees,
// from the stream's display matrix (or an old "rotate" tag).
int DisplayRotation(const AVStream& stream);

struct TUprightPicture {
  int Width = 0;
  int Height = 0;
  AVRational SampleAspect{0, 1};  // 0/1 when unknown
};

// The stream's picture size and pixel shape once it is turned upright.
TUprightPicture UprightPicture(const AVStream& stream, int rotation);

// An attached picture (an audio file's cover) is a video stream of one still, not video.
bool IsAttachedPicture(const AVStream& stream);

// The bitmap turned clockwise by 90, 180 or 270 degrees; other angles leave it as it is.
TBitmap TurnedBitmap(const TBitmap& bitmap, int rotation);

}  // namespace vm
