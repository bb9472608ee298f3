#include "engine/transcode/video_hook.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "common/text_format.h"
#include "engine/ffmpeg_logger.h"

namespace vm {
namespace {

// Each plug-in file is loaded once per process and stays loaded until the program ends:
// a task may still hold entry points of a plug-in another task asked for.
std::mutex pluginLock;  // guards loadedPlugins
std::map<std::string, void*> loadedPlugins;

void* LoadPlugin(const std::string& file, std::string& error) {
  std::lock_guard lock(pluginLock);
  auto found = loadedPlugins.find(file);
  if (found != loadedPlugins.end()) return found->second;
  // The plug-in's own dependencies are found next to it through its run path; the
  // process-wide current folder is not changed, other tasks rely on it.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    error = why ? why : "unknown error";
    return nullptr;
  }
  loadedPlugins[file] = handle;
  return handle;
}

}  // namespace

int TVideoHookChain::Add(const std::vector<std::string>& words) {
  if (words.empty()) return -2;
  const std::string& file = words[0];
  std::string error;
  void* handle = LoadPlugin(file, error);
  if (!handle) {
    TFFLogger::Instance().LogFmt(nullptr, llError, "%s\n", error.c_str());
    return -1;
  }
  Entry entry;
  entry.configure = reinterpret_cast<TVHookConfigure>(::dlsym(handle, "Configure"));
  entry.process = reinterpret_cast<TVHookProcess>(::dlsym(handle, "Process"));
  entry.release = reinterpret_cast<TVHookRelease>(::dlsym(handle, "Release"));
  if (!entry.process) {
    TFFLogger::Instance().LogFmt(nullptr, llError, "Failed to find Process entrypoint in %s\n", file.c_str());
    return -2;
  }
  if (!entry.configure && words.size() > 1) {
    TFFLogger::Instance().LogFmt(nullptr, llError, "Failed to find Configure entrypoint in %s\n",
                                 file.c_str());
    return -2;
  }
  if (entry.configure) {
    std::vector<std::string> copies(words);
    std::vector<char*> argv;
    for (auto& w : copies) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (entry.configure(&entry.ctx, static_cast<int>(copies.size()), argv.data()) != 0) {
      TFFLogger::Instance().LogFmt(nullptr, llError, "Failed to Configure %s\n", file.c_str());
      return -22;
    }
  }
  entries_.push_back(entry);
  return 0;
}

void TVideoHookChain::Process(AVFrame* frame, std::int64_t pts) {
  TVHookPicture picture{};
  for (int i = 0; i < 4; ++i) {
    picture.data[i] = frame->data[i];
    picture.linesize[i] = frame->linesize[i];
  }
  for (const Entry& e : entries_) e.process(e.ctx, &picture, frame->format, frame->width, frame->height, pts);
}

void TVideoHookChain::Release() {
  for (const Entry& e : entries_)
    if (e.release) e.release(e.ctx);
  entries_.clear();
}

}  // namespace vm
