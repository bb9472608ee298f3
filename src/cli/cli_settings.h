#pragma once
// The settings of the windowed program that vidmoor-cli follows, read from Setup.ini beside
// the program: the default profile, the output folder and the clip mode.
#include <string>

namespace vm::cli {

struct TCliSettings {
  int DefaultProfile = 0;    // [ProFiles] "Default"
  std::string OutputDir;     // [Setup] "OutputDir", else the program folder + "Output"
  bool ClipAccurate = true;  // [Setup] "ClipMode": 1 "Accuracy", 0 "Speed"
};

TCliSettings ReadCliSettings(const std::string& programDir);

}  // namespace vm::cli
