#include "core/jobs/encoder_names.h"

#include <filesystem>

#include "common/text_format.h"

namespace vm {

std::string NormalizeEncoderName(const std::string& name) {
  if (SameText(name, "Default")) return "";
  return LowerCase(name);
}

TVideoEncoderChoice MapVideoEncoder(const std::string& name) {
  if (name == "divx") return {"mpeg4", "DIVX", ""};
  if (name == "xvid") return {"libxvid", "", ""};
  if (name == "wmv3") return {"wmv2", "", ""};
  if (name == "x264" || name == "h264") return {"libx264", "", "libx264-default"};
  return {name, "", ""};
}

std::string MapAudioEncoder(const std::string& name) {
  if (name == "aac") return "libfaac";
  if (name == "mp3") return "libmp3lame";
  if (name == "mp2a") return "mp2";
  if (name == "wma7") return "wmav2";
  return name;  // "ac3", "flac" and any other name stand as they are
}

bool IsAudioOnlySource(const std::string& path) {
  std::string ext = LowerCase(std::filesystem::path(path).extension().string());
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // A file without an extension says nothing about its streams; keep its video.
  if (ext.empty()) return false;
  return std::string("aac ac3 mp2 mp3 wav wma mka au aiff flac").find(ext) != std::string::npos;
}

}  // namespace vm
