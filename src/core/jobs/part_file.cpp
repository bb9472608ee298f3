/*
 * Maps an output's final name to a hidden temporary name beside it and back, and moves a checked
 * temporary file to its final name or deletes it. Every name is split at its last '/'.
 * FinishedFileName also serves as the test of whether a name is temporary, which RemovePartFile
 * and RemoveNotedFiles apply before deleting. An entry notes its temporary files in PartFiles, one
 * name per line.
 */
#include "core/jobs/part_file.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vm {
namespace {

constexpr char kPartSuffix[] = ".part";

std::size_t NameStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string PartFileName(const std::string& finalName) {
  const std::size_t start = NameStart(finalName);
  // Without a '/' the name starts at 0: "a.mp4" becomes ".a.mp4.part".
  return finalName.substr(0, start) + "." + finalName.substr(start) + kPartSuffix;
}

std::string FinishedFileName(const std::string& partName) {
  const std::size_t start = NameStart(partName);
  const std::size_t suffix = sizeof(kPartSuffix) - 1;
  // At least a dot, one character and ".part": "folder/.name.mp4.part" gives "folder/name.mp4",
  // while "folder/..part" gives an empty name.
  if (partName.size() < start + 1 + suffix + 1 || partName[start] != '.' ||
      partName.compare(partName.size() - suffix, suffix, kPartSuffix) != 0)
    return "";
  return partName.substr(0, start) + partName.substr(start + 1, partName.size() - suffix - start - 1);
}

std::string ShownFileName(const std::string& outputName) {
  const std::string finished = FinishedFileName(outputName);
  return finished.empty() ? outputName : finished;
}

std::string KeepPartFile(const std::string& partName) {
  const std::string finalName = FinishedFileName(partName);
  if (finalName.empty()) return "";
  // RENAME_NOREPLACE fails with EEXIST instead of replacing a file that took the name meanwhile.
  if (renameat2(AT_FDCWD, partName.c_str(), AT_FDCWD, finalName.c_str(), RENAME_NOREPLACE) == 0) return "";
  int error = errno;
  // Some file systems (FAT on a stick, network shares) know no such rename: the name was
  // free when the task was queued, and is looked at once more.
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(finalName, ec)))
      error = EEXIST;
    else if (std::rename(partName.c_str(), finalName.c_str()) == 0)
      return "";
    else
      error = errno;
  }
  // On any failure the temporary file is removed, so a failed naming leaves no output behind.
  RemovePartFile(partName);
  if (error == EEXIST)
    return "Another file named \"" + finalName + "\" appeared meanwhile; it was left as it is.";
  return "The output could not be named \"" + finalName + "\": " + std::strerror(error);
}

void RemovePartFile(const std::string& partName) {
  if (FinishedFileName(partName).empty()) return;
  std::error_code ec;
  std::filesystem::remove(partName, ec);
}

void NotePartFile(TTree& entry, const std::string& name) {
  if (!name.empty()) entry.PartFiles += name + "\n";
}

void RemoveNotedFiles(TTree& entry, const std::string& mergeDir) {
  std::size_t start = 0;
  const std::string& noted = entry.PartFiles;
  while (start < noted.size()) {
    std::size_t end = noted.find('\n', start);
    if (end == std::string::npos) end = noted.size();
    const std::string name = noted.substr(start, end - start);
    start = end + 1;
    // A merge file starts with mergeDir, is longer than it and has no '/' from mergeDir's length
    // on.
    const bool merge = !mergeDir.empty() && name.size() > mergeDir.size() && name.starts_with(mergeDir) &&
                       name.find('/', mergeDir.size()) == std::string::npos;
    std::error_code ec;
    // Errors are ignored: a file already gone is simply forgotten.
    if (merge || !FinishedFileName(name).empty()) std::filesystem::remove(name, ec);
  }
  entry.PartFiles.clear();
}

}  // namespace vm
