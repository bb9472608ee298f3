#pragma once
// A black picture sequence: the video a merged item's file without a picture gets in the
// first pass, so the joined output keeps its video track across that part.
#include <cstdint>
#include <string>

namespace vm {

// The rate as the engine reads the profile's decimal text: 23.976, 29.97 and 59.94 stand
// for n*1000/1001, other rates are kept to a thousandth. Zero or less gives 25.
struct TRateFraction {
  int Num = 25;
  int Den = 1;
};
TRateFraction RateFraction(double framesPerSecond);

// A YUV4MPEG2 file of black frames at `framesPerSecond` lasting `durationUs` (to the
// nearest frame, at least one). The frames are tiny: the first pass scales them to the
// merged item's frame, and the file stays small however long the part is.
// False with a message when it cannot be written.
bool WriteBlackVideo(const std::string& path, std::int64_t durationUs, double framesPerSecond,
                     std::string& error);

}  // namespace vm
