#pragma once
// Shared set-up of the conversion tests: the loaded libraries, sample clips made with the
// ffmpeg tool, a converter that runs one task in the calling thread, and ffprobe facts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/transcode/transcoder.h"

namespace vmtest {

// What ffprobe says about a file's first video and first audio stream.
struct TProbe {
  bool ok = false;
  std::string videoCodec, audioCodec, videoTag;
  int width = 0, height = 0;
  int videoFrames = 0;
  double duration = 0;  // container duration in seconds
  double firstVideoTime = -1;
};
TProbe ProbeFile(const std::string& file);

// Runs to the end in the calling thread; all terminate events.
struct TRunResult {
  std::vector<vm::TTerminateInfo> events;
  const vm::TTerminateInfo* Task(int index) const;
};

class TranscodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  // A 320x240 25 frame/s clip with a 44.1 kHz stereo tone, MPEG-4 and MP3 in AVI.
  static std::string Clip2s();
  // The same picture with frame times that jump by three frame periods after frame 10.
  static std::string JumpClip();

  std::string Out(const std::string& name) const { return dir_ + name; }
  TRunResult Run(vm::TTranscoder& t, int concurrent = 0);
  // One task, one input, one output, run to the end on a thread of its own.
  TRunResult Convert(const std::string& input, const vm::TOutputOptions& out,
                     vm::TTranscoder* with = nullptr);

  std::string dir_;
};

}  // namespace vmtest
