#pragma once
// Turns each decoded picture of a stream upright (phone recordings store the camera's
// picture and a display turn): a small filter graph of transpose or flips, picture by
// picture, in the picture's own pixel format.
#include "engine/transcode/picture_filter.h"

namespace vm {

class TPictureTurner {
 public:
  // rotation: clockwise degrees, 90, 180 or 270.
  explicit TPictureTurner(int rotation) : rotation_(rotation) {}

  // The upright picture, owned here until the next call; nullptr when the graph cannot be
  // built or refuses the picture.
  AVFrame* Apply(const AVFrame* frame);

 private:
  int rotation_;
  TPictureFilter filter_;
};

}  // namespace vm
