/*
 * Runs one decoded picture through a chain of filters and hands the result back at once. Build
 * makes a graph from a buffer source, through the chain, to a buffer sink held to the picture's
 * pixel format, and records the size and format it was built for. Fits compares a picture with
 * that record, so a caller builds again only when the input changes. Apply pushes one picture in
 * and pulls one out; when that fails it drops the graph, and Fits then stays false until the next
 * Build.
 */
#include "engine/transcode/picture_filter.h"

#include <string>

#include "common/text_format.h"

namespace vm {
namespace {

// Deleter for the unique_ptr: avfilter_inout_free takes a pointer to the pointer, so the deleter
// passes its own copy.
struct TInOutFree {
  void operator()(AVFilterInOut* p) const { lav::avfilter_inout_free(&p); }
};
using TInOutPtr = std::unique_ptr<AVFilterInOut, TInOutFree>;

}  // namespace

bool TPictureFilter::Fits(const AVFrame* frame) const {
  return graph_ && frame->width == width_ && frame->height == height_ && frame->format == format_;
}

bool TPictureFilter::Build(const AVFrame* frame, const char* chain) {
  graph_.reset();
  source_ = sink_ = nullptr;
  width_ = frame->width;
  height_ = frame->height;
  format_ = frame->format;
  TFilterGraphPtr graph(lav::avfilter_graph_alloc());
  if (!graph) return false;
  // A sample aspect with a zero numerator means unknown; the buffer source is given 1/1 instead of
  // 0/1.
  const AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{1, 1};
  const std::string srcArgs =
      Format("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", frame->width, frame->height,
             frame->format, AV_TIME_BASE, sar.num, sar.den);
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  if (lav::avfilter_graph_create_filter(&src, lav::avfilter_get_by_name("buffer"), "src", srcArgs.c_str(),
                                        nullptr, graph.get()) < 0 ||
      lav::avfilter_graph_create_filter(&sink, lav::avfilter_get_by_name("buffersink"), "out", nullptr,
                                        nullptr, graph.get()) < 0)
    return false;
  // The picture leaves in the format it came in; a filter that needs another converts around itself.
  const int format = frame->format;
  // pix_fmts takes a binary list, here a single int, so the sink accepts only the input's format.
  if (lav::av_opt_set_bin(sink, "pix_fmts", reinterpret_cast<const std::uint8_t*>(&format), sizeof format,
                          AV_OPT_SEARCH_CHILDREN) < 0)
    return false;
  // These are the options for any scalers the graph inserts to convert formats around a filter.
  graph->scale_sws_opts = lav::av_strdup("flags=bicubic");
  TInOutPtr outputs(lav::avfilter_inout_alloc());
  TInOutPtr inputs(lav::avfilter_inout_alloc());
  if (!outputs || !inputs) return false;
  outputs->name = lav::av_strdup("in");
  outputs->filter_ctx = src;
  inputs->name = lav::av_strdup("out");
  inputs->filter_ctx = sink;
  // Parsing may rewrite or consume the lists, so ownership passes to the raw pointers and whatever
  // is left is freed below.
  AVFilterInOut* ins = inputs.release();
  AVFilterInOut* outs = outputs.release();
  const int parsed = lav::avfilter_graph_parse_ptr(graph.get(), chain, &ins, &outs, nullptr);
  lav::avfilter_inout_free(&ins);
  lav::avfilter_inout_free(&outs);
  if (parsed < 0 || lav::avfilter_graph_config(graph.get(), nullptr) < 0) return false;
  graph_ = std::move(graph);
  source_ = src;
  sink_ = sink;
  return true;
}

AVFrame* TPictureFilter::Apply(const AVFrame* frame) {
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
  // Nothing at the sink means the chain kept the picture instead of returning one; the graph is
  // dropped so the next picture rebuilds it.
  if (sent < 0 || lav::av_buffersink_get_frame(sink_, output_.get()) < 0) {
    graph_.reset();
    return nullptr;
  }
  // av_frame_copy_props copies the source's aspect along with its timing, so the filtered aspect
  // is saved first and put back.
  const AVRational sar = output_->sample_aspect_ratio;
  lav::av_frame_copy_props(output_.get(), frame);
  output_->sample_aspect_ratio = sar;  // a turn turns the pixel shape too
  return output_.get();
}

}  // namespace vm
