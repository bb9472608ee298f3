/*
 * Turns each picture by clockwise degrees with a filter graph, building it again when the size or
 * format changes.
 */
#include "engine/transcode/picture_turner.h"

namespace vm {
namespace {

// Any other angle gets a chain that passes pictures through unchanged.
const char* TurnChain(int rotation) {
  switch (rotation) {
    case 90:
      return "transpose=dir=clock";
    case 180:
      return "hflip,vflip";
    case 270:
      return "transpose=dir=cclock";
    default:
      return "null";
  }
}

}  // namespace

AVFrame* TPictureTurner::Apply(const AVFrame* frame) {
  if (!filter_.Fits(frame) && !filter_.Build(frame, TurnChain(rotation_))) return nullptr;
  return filter_.Apply(frame);
}

}  // namespace vm
