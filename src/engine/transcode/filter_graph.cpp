// The video filter graph of an output stream ("vfilters"): source, crop, scale and pad
// for the encoder, the user's graph, and a sink that gives the encoder's pixel format.
#include "common/text_format.h"
#include "engine/picture/stream_picture.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {
namespace {

struct TInOutFree {
  void operator()(AVFilterInOut* p) const { lav::avfilter_inout_free(&p); }
};
using TInOutPtr = std::unique_ptr<AVFilterInOut, TInOutFree>;

AVFilterContext* AddFilter(AVFilterGraph* graph, const char* filter, const char* name,
                           const std::string& args) {
  AVFilterContext* ctx = nullptr;
  const int err = lav::avfilter_graph_create_filter(&ctx, lav::avfilter_get_by_name(filter), name,
                                                    args.empty() ? nullptr : args.c_str(), nullptr, graph);
  if (err < 0) throw FFmpegException("Error opening filters: " + AVErrorText(err));
  return ctx;
}

void Link(AVFilterContext* from, AVFilterContext* to) {
  const int err = lav::avfilter_link(from, 0, to, 0);
  if (err < 0) throw FFmpegException("Error opening filters: " + AVErrorText(err));
}

}  // namespace

void TCustomFFmpeg::BuildFilterGraph(TOutputStream& ost) {
  TEncoder& e = *ost.enc;
  AVCodecContext* c = e.ctx.get();
  const AVStream* in = ost.source->st;
  const AVCodecParameters* par = in->codecpar;
  try {
    e.graph.reset(lav::avfilter_graph_alloc());
    if (!e.graph) throw FFmpegException("Error opening filters!");
    AVFilterGraph* graph = e.graph.get();
    // Filters' slice threads take the task's share of the cores, as its codecs do (0: all).
    // Set before the first filter is added, which starts the threads. The scalers run on one
    // thread: their slice threads cost far more CPU in all than they gain once the encoders
    // have threads of their own, and make the pictures depend on the number of cores.
    graph->nb_threads = options_.CodecThreadCount();
    // Pictures reach the graph already turned upright.
    const TUprightPicture upright = UprightPicture(*in, ost.source->rotation);
    const AVRational sar = upright.SampleAspect.num ? upright.SampleAspect : AVRational{1, 1};
    std::string args =
        Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", upright.Width,
               upright.Height, par->format, in->time_base.num, in->time_base.den, sar.num, sar.den);
    // Filters that make pictures of their own (padding, rate changes) step by the frame rate.
    const AVRational rate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) args += Format(":frame_rate=%d/%d", rate.num, rate.den);
    e.graphIn = AddFilter(graph, "buffer", "src", args);
    e.graphOut = AddFilter(graph, "buffersink", "out", "");
    const int format = c->pix_fmt;
    if (lav::av_opt_set_bin(e.graphOut, "pix_fmts", reinterpret_cast<const std::uint8_t*>(&format),
                            sizeof format, AV_OPT_SEARCH_CHILDREN) < 0)
      throw FFmpegException("Error opening filters!");
    AVFilterContext* last = e.graphIn;
    // Deinterlacing and tone mapping see the source's own lines and light.
    for (std::size_t i = 0; i < e.headFilters.size(); ++i) {
      const TFilterStep& step = e.headFilters[i];
      AVFilterContext* f =
          AddFilter(graph, step.name, Format("head%d", static_cast<int>(i)).c_str(), step.args);
      Link(last, f);
      last = f;
    }
    const int innerW = c->width - e.padLeft - e.padRight;
    const int innerH = c->height - e.padTop - e.padBottom;
    const int croppedW = upright.Width - e.leftBand - e.rightBand;
    const int croppedH = upright.Height - e.topBand - e.bottomBand;
    if (e.cropping) {
      AVFilterContext* crop = AddFilter(
          graph, "crop", "crop", Format("w=%d:h=%d:x=%d:y=%d", croppedW, croppedH, e.leftBand, e.topBand));
      Link(last, crop);
      last = crop;
    }
    if (croppedW != innerW || croppedH != innerH || !e.scaleColour.empty()) {
      AVFilterContext* scale = AddFilter(
          graph, "scale", "scale",
          Format("%d:%d:flags=%d:threads=1", innerW, innerH, options_.ScalerFlags()) + e.scaleColour);
      Link(last, scale);
      last = scale;
    }
    if (e.padding) {
      const int* yuv = options_.State().PadColor;
      AVFilterContext* pad = AddFilter(
          graph, "pad", "pad",
          Format("%d:%d:%d:%d:color=0x%02X%02X%02X", c->width, c->height, e.padLeft, e.padTop,
                 // pad takes RGB; the pad colour is held as Y, U, V
                 std::clamp(static_cast<int>((yuv[0] & 0xff) + 1.402 * ((yuv[2] & 0xff) - 128)), 0, 255),
                 std::clamp(static_cast<int>((yuv[0] & 0xff) - 0.344 * ((yuv[1] & 0xff) - 128) -
                                             0.714 * ((yuv[2] & 0xff) - 128)),
                            0, 255),
                 std::clamp(static_cast<int>((yuv[0] & 0xff) + 1.772 * ((yuv[1] & 0xff) - 128)), 0, 255)));
      Link(last, pad);
      last = pad;
    }
    graph->scale_sws_opts = lav::av_strdup(Format("flags=%d:threads=1", options_.ScalerFlags()).c_str());
    const std::string text = options_.State().VFilters;
    if (!text.empty()) {
      TInOutPtr outputs(lav::avfilter_inout_alloc());
      TInOutPtr inputs(lav::avfilter_inout_alloc());
      if (!outputs || !inputs) throw FFmpegException("Error opening filters!");
      outputs->name = lav::av_strdup("in");
      outputs->filter_ctx = last;
      outputs->pad_idx = 0;
      inputs->name = lav::av_strdup("out");
      inputs->filter_ctx = e.graphOut;
      inputs->pad_idx = 0;
      AVFilterInOut* ins = inputs.release();
      AVFilterInOut* outs = outputs.release();
      const int err = lav::avfilter_graph_parse_ptr(graph, text.c_str(), &ins, &outs, nullptr);
      lav::avfilter_inout_free(&ins);
      lav::avfilter_inout_free(&outs);
      if (err < 0) throw FFmpegException("Error opening filters: " + AVErrorText(err));
    } else {
      Link(last, e.graphOut);
    }
    const int err = lav::avfilter_graph_config(graph, nullptr);
    if (err < 0) throw FFmpegException("Error opening filters: " + AVErrorText(err));
    c->width = lav::av_buffersink_get_w(e.graphOut);
    c->height = lav::av_buffersink_get_h(e.graphOut);
  } catch (const FFmpegException&) {
    e.graph.reset();
    throw;
  }
}

}  // namespace vm
