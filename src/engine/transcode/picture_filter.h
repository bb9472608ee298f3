#pragma once
// A filter graph that takes one decoded picture and gives one back at once, in the
// picture's own pixel format: the engine's per-picture steps (deinterlacing, turning
// upright) before the hooks see the picture.
#include <cstdint>

#include "engine/transcode/av_holders.h"

namespace vm {

class TPictureFilter {
 public:
  // Builds the graph for pictures like this one; chain is in the libraries' graph syntax
  // ("transpose=dir=clock", "pp=fd"). False when it cannot be built.
  bool Build(const AVFrame* frame, const char* chain);
  // True when a built graph takes pictures of this size and format.
  bool Fits(const AVFrame* frame) const;
  // The filtered picture, owned here until the next call; nullptr when the graph refuses
  // it (the graph is then dropped, and the next picture needs a new Build).
  AVFrame* Apply(const AVFrame* frame);

 private:
  TFilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  int width_ = 0, height_ = 0, format_ = -1;
  std::int64_t frameCount_ = 0;
  TFramePtr input_;
  TFramePtr output_;
};

}  // namespace vm
