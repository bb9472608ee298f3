#pragma once
// Where tests find the program folder, shared sample media and their scratch space.
#include <string>

namespace vmtest {

// The build's program folder (executables, LibAV/, data/), with a trailing '/'.
std::string ProgramDir();
// The program folder's LibAV/ (no trailing '/').
std::string LibAVDir();
// The shared sample media folder beside the project, or "" when it is not there.
std::string SharedMediaDir();
// A fresh, empty scratch folder for one test, with a trailing '/'.
std::string ScratchDir(const std::string& name);

// Makes (once, cached in the build tree) a sample file with Debian's ffmpeg tool:
// Generate("clip.mp4", "-f lavfi -i testsrc=duration=2:size=320x240:rate=25 -c:v mpeg4")
// The output path is added at the end. Returns the file's path; fails the test on error.
std::string Generate(const std::string& fileName, const std::string& ffmpegArgs);

// Runs a shell command, returning its exit status and (optionally) its standard output.
int Run(const std::string& command, std::string* output = nullptr);

}  // namespace vmtest
