/*
 * Maps the user's file names to names for the codec libraries and back, and turns library error
 * codes into user texts, both for opening files and for failed writes to disk.
 */
#include "engine/file_names.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/text_format.h"
#include "engine/av_headers.h"

namespace vm {
namespace {

bool HasUrlScheme(const std::string& name) {
  static const char* const kSchemes[] = {"unicode", "stream", "gopher", "http", "pipe", "rtp", "tcp", "udp"};
  // Only the text before the first colon is compared, using SameText, with the listed schemes.
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = name.substr(0, colon);
  for (const char* s : kSchemes)
    if (SameText(scheme, s)) return true;
  return false;
}

constexpr char kDiskPrefix[] = "No space left on the disk of \"";
constexpr char kWritePrefix[] = "Writing to the disk of \"";

// "out.mp4" has no parent folder and gives "."; "/tmp/a/out.mp4" gives "/tmp/a".
std::string FolderOf(const std::string& fileName) {
  const std::string folder = std::filesystem::path(fileName).parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace

bool IsDiskWriteError(int code) {
  for (const int e : {ENOSPC, EDQUOT, EFBIG, EROFS, EIO})
    if (code == AVERROR(e)) return true;
  return false;
}

std::string DiskWriteErrorText(const std::string& fileName, int code) {
  const std::string folder = FolderOf(fileName);
  if (code == AVERROR(ENOSPC) || code == AVERROR(EDQUOT)) return kDiskPrefix + folder + "\".";
  if (code == AVERROR(EFBIG))
    return kWritePrefix + folder + "\" failed: the file grew larger than the disk or the system allows.";
  // EROFS and EIO end up here; AVUNERROR turns the negative library code back into the errno that
  // strerror expects.
  return kWritePrefix + folder + "\" failed: " + std::strerror(AVUNERROR(code)) + ".";
}

bool IsDiskWriteErrorText(const std::string& text) {
  // rfind at position 0 works as a starts-with test.
  return text.rfind(kDiskPrefix, 0) == 0 || text.rfind(kWritePrefix, 0) == 0;
}

std::string LibraryFileName(const std::string& name) {
  if (HasUrlScheme(name) || name.find(':') == std::string::npos) return name;
  return "file:" + name;
}

std::string FileNameFromLibrary(const std::string& name) {
  // Strips the five characters of "file:".
  if (name.rfind("file:", 0) == 0) return name.substr(5);
  return name;
}

std::string OpenErrorText(const std::string& fileName, int code) {
  const char* f = fileName.c_str();
  // Today's libraries report an unrecognised container as invalid data.
  if (code == AVERROR_INVALIDDATA || code == AVERROR_DEMUXER_NOT_FOUND || code == AVERROR(EILSEQ))
    return Format("%s: Unknown format", f);
  if (code == AVERROR(EDOM))
    return Format(
        "%s: Incorrect image filename syntax.\r\nUse '%%d' to specify the image number:\r\n"
        "  for img1.jpg, img2.jpg, ..., use 'img%%d.jpg';\r\n  for img001.jpg, img002.jpg, ..., use "
        "'img%%03d.jpg'.",
        f);
  if (code == AVERROR(EINVAL)) return Format("%s: Error while parsing header", f);
  if (code == AVERROR(ENOMEM)) return Format("%s: memory allocation error occurred", f);
  if (code == AVERROR(EIO) || code == AVERROR_EOF)
    return Format(
        "%s: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.", f);
  if (code == AVERROR(ENOENT)) return Format("%s: no such file or directory", f);
  // Any code not matched above gets this generic text.
  return Format("%s: Error while opening file", f);
}

}  // namespace vm
