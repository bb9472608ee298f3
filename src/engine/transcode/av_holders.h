#pragma once
// Owners of the library objects a conversion uses; each frees through the library's own
// function, so every error path releases what it opened.
#include <memory>

#include "engine/av_entry_points.h"
#include "engine/options/ffmpeg_options.h"

namespace vm {

struct TPacketFree {
  void operator()(AVPacket* p) const { lav::av_packet_free(&p); }
};
struct TFrameFree {
  void operator()(AVFrame* f) const { lav::av_frame_free(&f); }
};
struct TSwrFree {
  void operator()(SwrContext* s) const { lav::swr_free(&s); }
};
struct TAudioFifoFree {
  void operator()(AVAudioFifo* f) const { lav::av_audio_fifo_free(f); }
};
struct TFilterGraphFree {
  void operator()(AVFilterGraph* g) const { lav::avfilter_graph_free(&g); }
};
struct TBsfFree {
  void operator()(AVBSFContext* b) const { lav::av_bsf_free(&b); }
};
struct TInputContextFree {
  void operator()(AVFormatContext* c) const { lav::avformat_close_input(&c); }
};
struct TAVFree {
  void operator()(void* p) const { lav::av_free(p); }
};

using TPacketPtr = std::unique_ptr<AVPacket, TPacketFree>;
using TFramePtr = std::unique_ptr<AVFrame, TFrameFree>;
using TSwrPtr = std::unique_ptr<SwrContext, TSwrFree>;
using TAudioFifoPtr = std::unique_ptr<AVAudioFifo, TAudioFifoFree>;
using TFilterGraphPtr = std::unique_ptr<AVFilterGraph, TFilterGraphFree>;
using TBsfPtr = std::unique_ptr<AVBSFContext, TBsfFree>;
using TInputContextPtr = std::unique_ptr<AVFormatContext, TInputContextFree>;

inline TPacketPtr NewPacket() {
  return TPacketPtr(lav::av_packet_alloc());
}
inline TFramePtr NewFrame() {
  return TFramePtr(lav::av_frame_alloc());
}

// The library's error text for a code (av_err2str calls the library, so not usable here).
std::string AVErrorText(int code);

}  // namespace vm
