#pragma once
// Finds the black bars of a video: about ten pictures spread over the file (or a section of
// it) are looked at, pictures that are black all over (fades) left out, and the bars that all
// the others share are proposed as the crop. The codec libraries must be loaded.
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/picture/black_borders.h"
#include "media/av_probe.h"

namespace vm {

struct TBlackBars {
  bool Found = false;  // bars on at least one side
  // The picture between the bars in the upright frame's stored pixels, as the crop edges
  // count them; the whole frame when there are no bars.
  TPictureArea Picture;
  int FrameWidth = 0;  // upright
  int FrameHeight = 0;
  int PicturesLooked = 0;  // pictures that were not black all over
};

class TBlackBarFinder {
 public:
  // Pictures looked at, spread evenly over the section.
  static constexpr int kPictures = 10;

  // start and end in microseconds from the start of the file; end <= 0 means its end. False
  // with LastError() when the file cannot be read or has no video, or when `stop` was set.
  bool Find(const std::string& fileName, std::int64_t start, std::int64_t end, TBlackBars& bars,
            const std::atomic<bool>* stop = nullptr);
  const std::string& LastError() const { return lastError_; }
  // From another thread, with `stop` set: a read that Find waits on fails at once.
  void Abort() { probe_.Abort(); }

 private:
  // Decodes up to the first picture at or after `at` (µs); false at the end of the file.
  bool PictureAt(std::int64_t at);
  bool Fail(const std::string& text);

  TAVProbe probe_;
  TLumaPlane luma_;
  std::string lastError_;
};

}  // namespace vm
