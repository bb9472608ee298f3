/*
 * Measures each channel's peak and RMS level in dBFS by running ffmpeg's astats filter on one
 * audio stream and reading its log. Each "Channel:" line opens a new entry, and the Peak and RMS
 * lines after it fill the newest entry.
 */
#include "support/audio_levels.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "support/test_paths.h"

namespace vmtest {

std::vector<TChannelLevel> AudioLevels(const std::string& file, int audioStream) {
  std::string out;
  Run("ffmpeg -v info -nostats -i '" + file + "' -map 0:a:" + std::to_string(audioStream) +
          " -af astats -f null - 2>&1",
      &out);
  std::vector<TChannelLevel> levels;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // The Overall block repeats Peak and RMS for all channels together, so reading stops here;
    // otherwise it would overwrite the last channel's values.
    if (line.find("] Overall") != std::string::npos) break;
    if (line.find("] Channel: ") != std::string::npos) levels.emplace_back();
    if (levels.empty()) continue;
    for (auto [label, field] : {std::pair{"] Peak level dB: ", &TChannelLevel::peak},
                                std::pair{"] RMS level dB: ", &TChannelLevel::rms}})
      if (const std::size_t at = line.find(label); at != std::string::npos)
        levels.back().*field = std::atof(line.c_str() + at + std::strlen(label));
  }
  return levels;
}

}  // namespace vmtest
