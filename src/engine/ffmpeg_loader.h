#pragma once
// Loads the codec libraries and SDL from the program's LibAV/ folder and binds their
// entry points by name into the lav:: tables. A component's set of libraries is loaded
// as a whole or not at all.
#include <cstdint>
#include <mutex>
#include <string>

namespace vm {

enum TLibraryId : int {
  libAVCodec = 0,
  libAVDevice,
  libAVFilter,
  libAVFormat,
  libAVUtil,
  libSWScale,
  libSWResample,
  libCRT,
  libSDL,
  kLibraryCount
};

using TLibrarySet = std::uint32_t;
constexpr TLibrarySet LibBit(TLibraryId id) {
  return TLibrarySet{1} << id;
}

inline constexpr TLibrarySet kTranscoderLibs = LibBit(libAVCodec) | LibBit(libAVFilter) |
                                               LibBit(libAVFormat) | LibBit(libAVUtil) | LibBit(libSWScale) |
                                               LibBit(libSWResample) | LibBit(libCRT);
inline constexpr TLibrarySet kProbeLibs =
    LibBit(libAVCodec) | LibBit(libAVFormat) | LibBit(libAVUtil) | LibBit(libSWScale) | LibBit(libCRT);
inline constexpr TLibrarySet kPlayerLibs = kTranscoderLibs | LibBit(libSDL);

struct TLibraryItem {
  TLibraryId id;
  const char* name;
  int version;  // major version; the file name is "lib" + name + ".so." + version
  bool (*bind)(void* handle, const std::string& fileName, std::string& error);
  void (*unbind)();
};

class TFFmpegLoader {
 public:
  static TFFmpegLoader& Instance();

  void SetLibraryFolder(const std::string& folder);
  std::string LibraryFolder() const;
  std::string LastErrMsg() const;
  static std::string LibraryFileName(TLibraryId id);
  static const TLibraryItem& Library(TLibraryId id);

  bool Load(TLibraryId id);
  bool Load(TLibrarySet set);
  bool Loaded(TLibraryId id) const;
  bool Loaded(TLibrarySet set) const;
  void Unload(TLibraryId id);
  void Unload(TLibrarySet set);

  // Install the engine's log callback whenever avutil is bound (true from the start).
  void SetInstallLogCallback(bool on);

 private:
  TFFmpegLoader() = default;
  bool LoadLocked(TLibraryId id);
  void UnloadLocked(TLibraryId id);

  struct Status {
    void* handle = nullptr;
    bool bound = false;
  };
  mutable std::mutex statusLock_;  // guards everything below
  std::string folder_;
  std::string lastError_;
  bool installLogCallback_ = true;
  Status status_[kLibraryCount];
};

// Components' common entry: set the folder, then load the set; on failure the loader's
// message is copied into lastError.
bool LoadAVLib(TLibrarySet set, const std::string& folder, std::string& lastError);

// Held around every codec open and close and around reading the stream parameters of a
// newly opened input: those library calls must not run at the same time.
std::mutex& CodecLock();

}  // namespace vm
