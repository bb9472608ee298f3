/*
 * Start-up checks for the codec libraries and the profile catalogue; each check reports a failure
 * once through the message sink with kRequiredFilesMessage and returns false.
 */
#include "app/main/required_files.h"

#include <fstream>

#include "common/program_dir.h"
#include "engine/ffmpeg_loader.h"

namespace vm {

bool LoadComponentLibraries(const std::string& programDir, TMessageSink& messages) {
  const std::string folder = IncludeTrailingSlash(programDir) + "LibAV";
  // Stops at the first set that fails, so later sets are not tried and only one warning is given.
  for (TLibrarySet set : {kTranscoderLibs, kPlayerLibs, kProbeLibs}) {
    if (TFFmpegLoader::Instance().Loaded(set)) continue;
    std::string error;
    if (!LoadAVLib(set, folder, error)) {
      messages.Warning(kRequiredFilesMessage);
      return false;
    }
  }
  return true;
}

bool FormatFileReadable(const std::string& path) {
  if (!FileExists(path)) return false;
  std::ifstream in(path, std::ios::binary);
  char byte;
  // An empty catalogue is readable; the catalogue reader judges its content.
  return in.is_open() && (in.read(&byte, 1) || in.eof());
}

bool LoadProfileCatalogue(const std::string& programDir, const TCatalogueLoader& loader,
                          TMessageSink& messages, const std::function<std::string()>& why) {
  const std::string path = IncludeTrailingSlash(programDir) + "format.dat";
  bool ok = false;
  try {
    // With no loader, only the file's existence and readability are checked.
    ok = loader ? loader(path) : FormatFileReadable(path);
  } catch (...) {
    ok = false;  // a failing reader is a catalogue that cannot be read
  }
  if (ok) return true;
  const std::string detail = why ? why() : std::string();
  // The reader's detail goes on a new line unless it is empty or is the same message, so the
  // message never appears twice.
  messages.Warning(detail.empty() || detail == kRequiredFilesMessage
                       ? std::string(kRequiredFilesMessage)
                       : std::string(kRequiredFilesMessage) + "\n" + detail);
  return false;
}

}  // namespace vm
