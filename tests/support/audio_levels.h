#pragma once
// Channel levels of a file's audio stream as ffmpeg's astats measures them.
#include <string>
#include <vector>

namespace vmtest {

struct TChannelLevel {
  double peak = 0, rms = 0;  // dBFS
};

// One entry per channel of the file's audio stream `audioStream` (0 the first); empty when
// the file has no such stream.
std::vector<TChannelLevel> AudioLevels(const std::string& file, int audioStream = 0);

}  // namespace vmtest
