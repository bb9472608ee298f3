/*
 * Resolves the test folders from build-time macros and runs shell commands through popen. Generate
 * uses Run to have the ffmpeg tool write each sample once into the build tree's media folder.
 * Later calls find the file and return its path without running ffmpeg.
 */
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace vmtest {

std::string ProgramDir() {
  return VM_PROGRAM_DIR;
}

std::string LibAVDir() {
  return ProgramDir() + "LibAV";
}

std::string SharedMediaDir() {
  const fs::path dir = fs::path(VM_SOURCE_DIR) / ".." / "shared" / "media";
  std::error_code ec;
  return fs::is_directory(dir, ec) ? fs::canonical(dir).string() + "/" : std::string();
}

std::string ScratchDir(const std::string& name) {
  // The process id in the name keeps parallel test programs with the same test name out of each
  // other's folders. remove_all clears what an earlier run with the same id left behind.
  const fs::path dir = fs::path(VM_TEST_WORK_DIR) / "scratch" / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string() + "/";
}

int Run(const std::string& command, std::string* output) {
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
    if (output) output->append(buf.data(), n);
  const int status = ::pclose(p);
  // A command ended by a signal gives -1, the same as a pipe popen could not open.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Generate(const std::string& fileName, const std::string& ffmpegArgs) {
  const fs::path dir = fs::path(VM_TEST_WORK_DIR) / "media";
  fs::create_directories(dir);
  const fs::path target = dir / fileName;
  if (fs::exists(target)) return target.string();
  // Test programs run in parallel: make the file under a private name, then rename it.
  const fs::path temp = dir / ("tmp-" + std::to_string(::getpid()) + "-" + fileName);
  const std::string cmd =
      "ffmpeg -nostdin -y -hide_banner -loglevel error " + ffmpegArgs + " '" + temp.string() + "' 2>&1";
  std::string out;
  const int rc = Run(cmd, &out);
  if (rc != 0) {
    ADD_FAILURE() << "could not make " << fileName << ": " << out;
    return target.string();
  }
  // The file only appears under its final name once ffmpeg has finished, so a parallel caller's
  // exists check never returns a half-written sample.
  fs::rename(temp, target);
  return target.string();
}

}  // namespace vmtest
