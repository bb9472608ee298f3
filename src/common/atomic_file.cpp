/*
 * Replaces a file through a temporary file in the same folder. The rename, which is atomic within
 * one folder, then switches the old contents to the new in one step.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace vm {

namespace {

void SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "a.ini" gives ".", "/a.ini" gives "/", and "cfg/a.ini" gives "cfg".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& data) {
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The data must reach the disk before the rename, or a power cut could leave the new name on an
  // empty file.
  const bool flushed = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!written || !flushed || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

}  // namespace vm
