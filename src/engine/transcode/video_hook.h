#pragma once
// Video-hook plug-ins: shared libraries exporting "Configure", "Process" and optionally
// "Release", that process every decoded picture of a task in place.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/av_headers.h"

namespace vm {

// The picture layout the plug-ins were written against (planes and line sizes).
struct TVHookPicture {
  std::uint8_t* data[4];
  int linesize[4];
};

using TVHookConfigure = int (*)(void** ctx, int argc, char* argv[]);
using TVHookProcess = void (*)(void* ctx, TVHookPicture* picture, int pixFmt, int width, int height,
                               std::int64_t pts);
using TVHookRelease = void (*)(void* ctx);

class TVideoHookChain {
 public:
  TVideoHookChain() = default;
  TVideoHookChain(const TVideoHookChain&) = delete;
  TVideoHookChain& operator=(const TVideoHookChain&) = delete;
  ~TVideoHookChain() { Release(); }

  // words[0] is the plug-in's file name, the rest its arguments. 0 on success, else a
  // negative error code (-2 missing entry point or no words, -1 load failure, -12 memory,
  // -22 configuration refused); the reason goes to the log.
  int Add(const std::vector<std::string>& words);
  void Process(AVFrame* frame, std::int64_t pts);
  void Release();
  bool Empty() const { return entries_.empty(); }

 private:
  struct Entry {
    TVHookConfigure configure = nullptr;
    TVHookProcess process = nullptr;
    TVHookRelease release = nullptr;
    void* ctx = nullptr;
  };
  std::vector<Entry> entries_;
};

}  // namespace vm
