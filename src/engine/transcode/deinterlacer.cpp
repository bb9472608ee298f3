#include "engine/transcode/deinterlacer.h"

#include <iterator>
#include <string>

namespace vm {
namespace {

// The first is the classic (-1 4 2 4 -1) line filter; builds without libpostproc fall back
// to kernel deinterlacing. Both give each picture back at once (yadif would hold one).
struct TFilterChoice {
  const char* name;
  const char* args;
};
constexpr TFilterChoice kFilters[] = {{"pp", "fd"}, {"kerndeint", "thresh=0"}};

}  // namespace

const char* TDeinterlacer::FilterText() const {
  return filterIndex_ < 0 ? "" : kFilters[filterIndex_].name;
}

bool TDeinterlacer::Build(const AVFrame* frame) {
  width_ = frame->width;
  height_ = frame->height;
  format_ = frame->format;
  for (int i = 0; i < static_cast<int>(std::size(kFilters)); ++i) {
    if (!lav::avfilter_get_by_name(kFilters[i].name)) continue;
    const std::string chain = std::string(kFilters[i].name) + "=" + kFilters[i].args;
    if (!filter_.Build(frame, chain.c_str())) continue;
    filterIndex_ = i;
    return true;
  }
  return false;
}

AVFrame* TDeinterlacer::Apply(const AVFrame* frame) {
  const bool changed = frame->width != width_ || frame->height != height_ || frame->format != format_;
  // A graph that cannot be built is tried again only for another picture size or format; one
  // that refused a picture is built afresh for the next.
  if (changed || (!filter_.Fits(frame) && !unavailable_)) {
    unavailable_ = !Build(frame);
    if (unavailable_) return nullptr;
  }
  return filter_.Apply(frame);
}

}  // namespace vm
