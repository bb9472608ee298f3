/*
 * Loads each codec library, libc and SDL by a file name built from a fixed table, binds every
 * listed entry point with dlsym into the lav:: pointers, and records per library whether its
 * handle is open and whether its pointers are bound. One process-wide instance keeps this state
 * behind statusLock_; the public Load and Unload calls take that lock and hand over to LoadLocked
 * and UnloadLocked, which expect it to be held. A set loads in index order, and a failure unloads
 * the whole set. Binding and unbinding avutil also switch the logger's library callback on and
 * off.
 */
#include "engine/ffmpeg_loader.h"

#include <dlfcn.h>

#include <cassert>

#include "common/program_dir.h"
#include "common/text_format.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_logger.h"

namespace vm {
namespace {

// One bind and one unbind routine per library, generated from its entry-point list.
#define VM_BIND_ONE(name)                                                                                \
  {                                                                                                      \
    void* sym = ::dlsym(handle, #name);                                                                  \
    if (!sym) {                                                                                          \
      const char* why = ::dlerror();                                                                     \
      error = Format("Load function %s@%s error: %s", #name, fileName.c_str(), why ? why : "not found"); \
      return false;                                                                                      \
    }                                                                                                    \
    lav::name = reinterpret_cast<decltype(lav::name)>(sym);                                              \
  }
// Resetting each pointer to nullptr lets other code test an entry point, as the logger does with
// av_log_set_level, to see whether its library is bound.
#define VM_UNBIND_ONE(name) lav::name = nullptr;
// Bind stops at the first symbol dlsym cannot find and returns false with the symbol and file
// named in the message. Pointers bound before that symbol stay set, which is why the caller runs
// Unbind after a failure. The leading dlerror call clears any stale error, so the text read after
// a failed dlsym belongs to that lookup.
#define VM_LIBRARY_ROUTINES(tag, LIST)                                            \
  bool Bind##tag(void* handle, const std::string& fileName, std::string& error) { \
    ::dlerror();                                                                  \
    LIST(VM_BIND_ONE)                                                             \
    return true;                                                                  \
  }                                                                               \
  void Unbind##tag() {                                                            \
    LIST(VM_UNBIND_ONE)                                                           \
  }

// Each line defines BindX and UnbindX for one library; kLibraries below holds them as function
// pointers.
VM_LIBRARY_ROUTINES(AVCodec, VM_AVCODEC_ENTRIES)
VM_LIBRARY_ROUTINES(AVDevice, VM_AVDEVICE_ENTRIES)
VM_LIBRARY_ROUTINES(AVFilter, VM_AVFILTER_ENTRIES)
VM_LIBRARY_ROUTINES(AVFormat, VM_AVFORMAT_ENTRIES)
VM_LIBRARY_ROUTINES(AVUtil, VM_AVUTIL_ENTRIES)
VM_LIBRARY_ROUTINES(SWScale, VM_SWSCALE_ENTRIES)
VM_LIBRARY_ROUTINES(SWResample, VM_SWRESAMPLE_ENTRIES)
VM_LIBRARY_ROUTINES(CRT, VM_CRT_ENTRIES)
VM_LIBRARY_ROUTINES(SDL, VM_SDL_ENTRIES)

// Today's libraries register their codecs, formats and filters by themselves, so the
// old register-all calls after binding are gone.
const TLibraryItem kLibraries[kLibraryCount] = {
    {libAVCodec, "avcodec", LIBAVCODEC_VERSION_MAJOR, BindAVCodec, UnbindAVCodec},
    {libAVDevice, "avdevice", LIBAVFORMAT_VERSION_MAJOR,  // released in step with avformat
     BindAVDevice, UnbindAVDevice},
    {libAVFilter, "avfilter", LIBAVFILTER_VERSION_MAJOR, BindAVFilter, UnbindAVFilter},
    {libAVFormat, "avformat", LIBAVFORMAT_VERSION_MAJOR, BindAVFormat, UnbindAVFormat},
    {libAVUtil, "avutil", LIBAVUTIL_VERSION_MAJOR, BindAVUtil, UnbindAVUtil},
    {libSWScale, "swscale", LIBSWSCALE_VERSION_MAJOR, BindSWScale, UnbindSWScale},
    {libSWResample, "swresample", LIBSWRESAMPLE_VERSION_MAJOR, BindSWResample, UnbindSWResample},
    {libCRT, "c", 6, BindCRT, UnbindCRT},
    {libSDL, "SDL2-2.0", 0, BindSDL, UnbindSDL},
};

}  // namespace

TFFmpegLoader& TFFmpegLoader::Instance() {
  static TFFmpegLoader loader;
  return loader;
}

void TFFmpegLoader::SetLibraryFolder(const std::string& folder) {
  std::lock_guard lock(statusLock_);
  folder_ = folder;
}

std::string TFFmpegLoader::LibraryFolder() const {
  std::lock_guard lock(statusLock_);
  return folder_;
}

std::string TFFmpegLoader::LastErrMsg() const {
  std::lock_guard lock(statusLock_);
  return lastError_;
}

const TLibraryItem& TFFmpegLoader::Library(TLibraryId id) {
  return kLibraries[id];
}

// The name and major version come from the table, so "c" with 6 gives "libc.so.6" and "SDL2-2.0"
// with 0 gives "libSDL2-2.0.so.0".
std::string TFFmpegLoader::LibraryFileName(TLibraryId id) {
  const TLibraryItem& item = kLibraries[id];
  return Format("lib%s.so.%d", item.name, item.version);
}

void TFFmpegLoader::SetInstallLogCallback(bool on) {
  std::lock_guard lock(statusLock_);
  installLogCallback_ = on;
}

bool TFFmpegLoader::Load(TLibraryId id) {
  std::lock_guard lock(statusLock_);
  return LoadLocked(id);
}

// Opening and binding are separate steps. A library whose handle is open but whose binding failed
// is bound again on the next call, and a library already open and bound simply returns true.
bool TFFmpegLoader::LoadLocked(TLibraryId id) {
  Status& st = status_[id];
  const std::string file = LibraryFileName(id);
  if (!st.handle) {
    // With a library folder, only that folder counts: a library missing there must not
    // be replaced by whatever the system search would find. The libraries' own
    // dependencies resolve by their sonames, which the libraries already loaded from
    // the folder satisfy.
    const std::string folder = IncludeTrailingSlash(folder_);
    const std::string path = folder + file;
    if (!folder.empty() && !FileExists(path)) {
      lastError_ = Format("Load library %s error: %s", path.c_str(), "No such file or directory");
      return false;
    }
    // NODELETE: the libraries keep threads and per-process state that must not vanish
    // under them; unloading clears our bindings and handle, the code stays mapped.
    st.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!st.handle) {
      const char* why = ::dlerror();
      lastError_ = Format("Load library %s error: %s", path.c_str(), why ? why : "unknown error");
      return false;
    }
  }
  if (!st.bound) {
    std::string error;
    if (kLibraries[id].bind(st.handle, file, error)) {
      st.bound = true;
    } else {
      // Clears the pointers set before the missing symbol, so no lav:: entry keeps pointing into a
      // library that is about to be closed.
      kLibraries[id].unbind();
      lastError_ = error;
    }
  }
  // A failed bind closes the handle as well, leaving the library fully unloaded, with lastError_
  // saying why.
  if (!st.bound) {
    UnloadLocked(id);
    return false;
  }
  // This runs on every successful load of avutil, not only the first, so the callback and
  // threshold are set again each time while the option is on.
  if (id == libAVUtil && installLogCallback_) TFFLogger::Instance().InstallLibraryCallback();
  return true;
}

bool TFFmpegLoader::Load(TLibrarySet set) {
  assert(set != 0 && "loading an empty library set");
  std::lock_guard lock(statusLock_);
  for (int id = 0; id < kLibraryCount; ++id) {
    if (!(set & LibBit(TLibraryId(id)))) continue;
    // On any failure, every library in the set is unloaded. That includes members opened by
    // earlier calls and members the loop had not reached yet, if they were open.
    if (!LoadLocked(TLibraryId(id))) {
      for (int other = 0; other < kLibraryCount; ++other)
        if (set & LibBit(TLibraryId(other))) UnloadLocked(TLibraryId(other));
      return false;
    }
  }
  return true;
}

bool TFFmpegLoader::Loaded(TLibraryId id) const {
  std::lock_guard lock(statusLock_);
  return status_[id].handle && status_[id].bound;
}

bool TFFmpegLoader::Loaded(TLibrarySet set) const {
  std::lock_guard lock(statusLock_);
  for (int id = 0; id < kLibraryCount; ++id)
    if ((set & LibBit(TLibraryId(id))) && !(status_[id].handle && status_[id].bound)) return false;
  return true;
}

void TFFmpegLoader::Unload(TLibraryId id) {
  std::lock_guard lock(statusLock_);
  UnloadLocked(id);
}

void TFFmpegLoader::Unload(TLibrarySet set) {
  std::lock_guard lock(statusLock_);
  for (int id = 0; id < kLibraryCount; ++id)
    if (set & LibBit(TLibraryId(id))) UnloadLocked(TLibraryId(id));
}

// The logger drops its unfinished lines before avutil's pointers are cleared. With RTLD_NODELETE,
// dlclose releases only the handle and the code stays mapped.
void TFFmpegLoader::UnloadLocked(TLibraryId id) {
  Status& st = status_[id];
  if (st.bound) {
    if (id == libAVUtil) TFFLogger::Instance().LibraryUnbound();
    kLibraries[id].unbind();
    st.bound = false;
  }
  if (st.handle) {
    ::dlclose(st.handle);
    st.handle = nullptr;
  }
}

// The folder stays set on the loader after this call and applies to later loads as well.
bool LoadAVLib(TLibrarySet set, const std::string& folder, std::string& lastError) {
  TFFmpegLoader& loader = TFFmpegLoader::Instance();
  loader.SetLibraryFolder(folder);
  if (loader.Load(set)) return true;
  lastError = loader.LastErrMsg();
  return false;
}

std::mutex& CodecLock() {
  static std::mutex codecLock;
  return codecLock;
}

}  // namespace vm
