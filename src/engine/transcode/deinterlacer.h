#pragma once
// The "deinterlace" option on today's libraries: each decoded picture goes through a
// one-filter graph that filters every second line from its neighbours, picture by picture
// (no look-ahead), so the hooks still see one picture out per picture in.
#include "engine/transcode/picture_filter.h"

namespace vm {

class TDeinterlacer {
 public:
  // The deinterlaced picture, owned here until the next call; nullptr when the filter
  // cannot be built or refuses the picture.
  AVFrame* Apply(const AVFrame* frame);
  // The filter that ran (for the log); empty before the first picture.
  const char* FilterText() const;

 private:
  bool Build(const AVFrame* frame);

  TPictureFilter filter_;
  int width_ = 0, height_ = 0, format_ = -1;
  int filterIndex_ = -1;
  bool unavailable_ = false;  // no filter could be built for this size and format
};

}  // namespace vm
