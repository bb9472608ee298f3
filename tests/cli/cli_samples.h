#pragma once
// The small sources the command-line tests share (made once, cached in the build tree).
#include <string>

#include "support/test_paths.h"

namespace vmtest {

// One second of 320x240 MPEG-4 at 15 frame/s with MP2 sound, in AVI.
inline std::string CliClip() {
  return Generate("cli-clip.avi",
                  "-f lavfi -i testsrc=duration=1:size=320x240:rate=15 -f lavfi -i "
                  "sine=duration=1:sample_rate=44100 -c:v mpeg4 -c:a mp2");
}

// One second of tone, without a picture.
inline std::string CliTone() {
  return Generate("cli-tone.wav", "-f lavfi -i sine=duration=1:sample_rate=22050");
}

}  // namespace vmtest
