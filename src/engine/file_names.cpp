#include "engine/file_names.h"

#include <cerrno>

#include "common/text_format.h"
#include "engine/av_headers.h"

namespace vm {
namespace {

bool HasUrlScheme(const std::string& name) {
  static const char* const kSchemes[] = {"unicode", "stream", "gopher", "http", "pipe", "rtp", "tcp", "udp"};
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = name.substr(0, colon);
  for (const char* s : kSchemes)
    if (SameText(scheme, s)) return true;
  return false;
}

}  // namespace

std::string LibraryFileName(const std::string& name) {
  if (HasUrlScheme(name) || name.find(':') == std::string::npos) return name;
  return "file:" + name;
}

std::string FileNameFromLibrary(const std::string& name) {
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
  return Format("%s: Error while opening file", f);
}

}  // namespace vm
