// vidmoor-cli: the command-line side of Vidmoor, over the same engine as the window.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/program_dir.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"

namespace {

void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: vidmoor-cli COMMAND\n"
      "\n"
      "Commands:\n"
      "  check     load the codec libraries from the program's LibAV folder and show their versions\n"
      "  --help    show this text\n"
      "\n"
      "Exit status: 0 on success, 1 when the work failed, 2 for a usage error.\n",
      out);
}

std::string VersionText(unsigned v) {
  return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xff) + "." + std::to_string(v & 0xff);
}

int Check() {
  std::string error;
  const std::string folder = vm::ProgramDir() + "LibAV";
  if (!vm::LoadAVLib(vm::kPlayerLibs, folder, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("Codec libraries in %s:\n", folder.c_str());
  std::printf("  avcodec %s\n", VersionText(lav::avcodec_version()).c_str());
  std::printf("  avformat %s\n", VersionText(lav::avformat_version()).c_str());
  std::printf("  avfilter %s\n", VersionText(lav::avfilter_version()).c_str());
  std::printf("  avutil %s\n", VersionText(lav::avutil_version()).c_str());
  std::printf("  swscale %s\n", VersionText(lav::swscale_version()).c_str());
  std::printf("  swresample %s\n", VersionText(lav::swresample_version()).c_str());
  std::printf("  SDL %s\n", lav::SDL_GetError ? "loaded" : "missing");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    PrintUsage(stdout);
    return 0;
  }
  if (command == "check") return Check();
  std::fprintf(stderr, "vidmoor-cli: unknown command '%s'\n", command.c_str());
  PrintUsage(stderr);
  return 2;
}
