#pragma once
// The files the program cannot start without: the codec libraries in LibAV/ and the
// profile catalogue format.dat. Plain functions so the start-up checks run without a screen.
#include <functional>
#include <string>

namespace vm {

inline constexpr char kRequiredFilesMessage[] = "Can not find required files, please reinstall!";

// Where the start-up's warnings go: a message box in the program, a list in tests.
class TMessageSink {
 public:
  virtual ~TMessageSink() = default;
  virtual void Warning(const std::string& text) = 0;
};

// Loads the transcoder's, the player's and the probe's library sets from
// programDir + "LibAV", in that order, each unless already loaded. On the first
// failure says kRequiredFilesMessage once and returns false.
bool LoadComponentLibraries(const std::string& programDir, TMessageSink& messages);

// Reads the profile catalogue. The catalogue reader plugs in here; it returns false
// when the file cannot be read.
using TCatalogueLoader = std::function<bool(const std::string& formatDatPath)>;

// The loader used until the catalogue reader is wired in: the file must exist and be readable.
bool FormatFileReadable(const std::string& path);

// Runs the loader on programDir + "format.dat"; on failure says kRequiredFilesMessage,
// followed by the reader's own words on what is wrong (the file and line) when it has them.
bool LoadProfileCatalogue(const std::string& programDir, const TCatalogueLoader& loader,
                          TMessageSink& messages, const std::function<std::string()>& why = {});

}  // namespace vm
