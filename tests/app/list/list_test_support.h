#pragma once
// Shared set-up of the list tests: one offscreen QApplication, the probe's libraries and
// generated sample files.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "engine/ffmpeg_loader.h"
#include "support/test_paths.h"

namespace listtest {

inline QApplication* App() {
  static int argc = 1;
  static char name[] = "vm_list_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

inline void LoadProbeLibraries() {
  std::string error;
  ASSERT_TRUE(vm::LoadAVLib(vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
}

// Three seconds of 160x120 picture with a tone.
inline std::string VideoFile() {
  return vmtest::Generate("list-va.avi",
                          "-f lavfi -i testsrc=duration=3:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=3:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest");
}

// Two seconds of 96x64 picture, no sound.
inline std::string SilentVideoFile() {
  return vmtest::Generate("list-v.mp4", "-f lavfi -i testsrc=duration=2:size=96x64:rate=10 -c:v mpeg4");
}

inline std::string AudioFile() {
  return vmtest::Generate("list-tone.wav",
                          "-f lavfi -i sine=frequency=440:duration=1:sample_rate=8000 -c:a pcm_s16le");
}

}  // namespace listtest
