#include "engine/transcode/deinterlacer.h"

#include <iterator>
#include <string>

#include "common/text_format.h"

namespace vm {
namespace {

// The first is the classic (-1 4 2 4 -1) line filter; builds without libpostproc fall back
// to kernel deinterlacing. Both give each picture back at once (yadif would hold one).
struct TFilterChoice {
  const char* name;
  const char* args;
};
constexpr TFilterChoice kFilters[] = {{"pp", "fd"}, {"kerndeint", "thresh=0"}};

}  // namespace

const char* TDeinterlacer::FilterText() const {
  return filterIndex_ < 0 ? "" : kFilters[filterIndex_].name;
}

bool TDeinterlacer::Build(const AVFrame* frame) {
  graph_.reset();
  source_ = sink_ = nullptr;
  width_ = frame->width;
  height_ = frame->height;
  format_ = frame->format;
  for (int i = 0; i < static_cast<int>(std::size(kFilters)); ++i) {
    const AVFilter* filter = lav::avfilter_get_by_name(kFilters[i].name);
    if (!filter) continue;
    TFilterGraphPtr graph(lav::avfilter_graph_alloc());
    if (!graph) return false;
    AVFilterContext* src = nullptr;
    AVFilterContext* deint = nullptr;
    AVFilterContext* sink = nullptr;
    const AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{1, 1};
    const std::string srcArgs =
        Format("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", frame->width, frame->height,
               frame->format, AV_TIME_BASE, sar.num, sar.den);
    if (lav::avfilter_graph_create_filter(&src, lav::avfilter_get_by_name("buffer"), "src", srcArgs.c_str(),
                                          nullptr, graph.get()) < 0 ||
        lav::avfilter_graph_create_filter(&deint, filter, "deinterlace", kFilters[i].args, nullptr,
                                          graph.get()) < 0 ||
        lav::avfilter_graph_create_filter(&sink, lav::avfilter_get_by_name("buffersink"), "out", nullptr,
                                          nullptr, graph.get()) < 0)
      continue;
    // The picture leaves in the format it came in; the filter converts around itself.
    const int format = frame->format;
    if (lav::av_opt_set_bin(sink, "pix_fmts", reinterpret_cast<const std::uint8_t*>(&format), sizeof format,
                            AV_OPT_SEARCH_CHILDREN) < 0)
      continue;
    graph->scale_sws_opts = lav::av_strdup("flags=bicubic");
    if (lav::avfilter_link(src, 0, deint, 0) < 0 || lav::avfilter_link(deint, 0, sink, 0) < 0 ||
        lav::avfilter_graph_config(graph.get(), nullptr) < 0)
      continue;
    graph_ = std::move(graph);
    source_ = src;
    sink_ = sink;
    filterIndex_ = i;
    return true;
  }
  return false;
}

AVFrame* TDeinterlacer::Apply(const AVFrame* frame) {
  const bool changed = frame->width != width_ || frame->height != height_ || frame->format != format_;
  // A graph that cannot be built is tried again only for another picture size or format.
  if (changed || (!graph_ && !unavailable_)) {
    unavailable_ = !Build(frame);
    if (unavailable_) return nullptr;
  }
  if (!graph_) return nullptr;
  if (!input_) input_ = NewFrame();
  if (!output_) output_ = NewFrame();
  if (!input_ || !output_) return nullptr;
  lav::av_frame_unref(output_.get());
  if (lav::av_frame_ref(input_.get(), frame) < 0) return nullptr;
  // The graph's own clock: one step per picture keeps it from waiting or dropping.
  input_->pts = input_->best_effort_timestamp = frameCount_++;
  const int sent = lav::av_buffersrc_add_frame_flags(source_, input_.get(), 0);
  lav::av_frame_unref(input_.get());
  if (sent < 0 || lav::av_buffersink_get_frame(sink_, output_.get()) < 0) {
    graph_.reset();  // a fresh graph for the next picture
    return nullptr;
  }
  lav::av_frame_copy_props(output_.get(), frame);
  return output_.get();
}

}  // namespace vm
