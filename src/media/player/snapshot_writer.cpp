/*
 * Encodes a single bitmap as an image file with the codec library's encoders, chosen by the file
 * name's extension. WriteSnapshot looks the format up in kImageFormats and opens an encoder under
 * CodecLock. It converts the bitmap into a frame, sends it followed by end of stream, and writes
 * the one packet it gets back. GIFs get a palette of their own through the filter library when
 * that library is loaded. SnapshotExtension produces upper-case extensions that FormatOf maps back
 * case-insensitively.
 */
#include "media/player/snapshot_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "common/text_format.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "engine/picture/picture_converter.h"

namespace vm {
namespace {

struct TImageFormat {
  const char* extension;  // lower case, without the dot
  AVCodecID codec;
  AVPixelFormat pixelFormat;
};

// Each extension maps to an encoder and the pixel format it is fed; JPEG is fed full-range 4:4:4.
const TImageFormat kImageFormats[] = {
    {"jpg", AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ444P}, {"jpeg", AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ444P},
    {"bmp", AV_CODEC_ID_BMP, AV_PIX_FMT_BGR24},      {"tga", AV_CODEC_ID_TARGA, AV_PIX_FMT_BGR24},
    {"tif", AV_CODEC_ID_TIFF, AV_PIX_FMT_RGB24},     {"tiff", AV_CODEC_ID_TIFF, AV_PIX_FMT_RGB24},
    {"gif", AV_CODEC_ID_GIF, AV_PIX_FMT_PAL8},       {"png", AV_CODEC_ID_PNG, AV_PIX_FMT_RGB24},
};

// Freeing a codec context takes the same lock as avcodec_open2 in WriteSnapshot.
struct TCodecFree {
  void operator()(AVCodecContext* c) const {
    std::lock_guard<std::mutex> codecLock(CodecLock());
    lav::avcodec_free_context(&c);
  }
};
struct TFrameFree {
  void operator()(AVFrame* f) const { lav::av_frame_free(&f); }
};
struct TPacketFree {
  void operator()(AVPacket* p) const { lav::av_packet_free(&p); }
};

// Takes the text after the last dot, lower-cased: "Shot_1.JPG" gives "jpg". A name without an
// extension, or with one not in the table, gives nullptr.
const TImageFormat* FormatOf(const std::string& fileName) {
  std::string extension = std::filesystem::path(fileName).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const TImageFormat& f : kImageFormats)
    if (extension == f.extension) return &f;
  return nullptr;
}

struct TGraphFree {
  void operator()(AVFilterGraph* g) const { lav::avfilter_graph_free(&g); }
};

// The picture in 256 colours of its own (a fixed palette bands gradients and skin badly):
// the palette comes from the picture's colours and the picture is dithered onto it.
bool ToOwnPalette(const AVFrame& rgb, AVFrame& paletted) {
  std::unique_ptr<AVFilterGraph, TGraphFree> graph(lav::avfilter_graph_alloc());
  if (!graph) return false;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  const std::string args = Format("video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", rgb.width,
                                  rgb.height, int(AV_PIX_FMT_RGB24));
  if (lav::avfilter_graph_create_filter(&source, lav::avfilter_get_by_name("buffer"), "in", args.c_str(),
                                        nullptr, graph.get()) < 0 ||
      lav::avfilter_graph_create_filter(&sink, lav::avfilter_get_by_name("buffersink"), "out", nullptr,
                                        nullptr, graph.get()) < 0)
    return false;
  // outputs names the source "in" and inputs names the sink "out", the labels that the filter
  // string's unlabelled ends connect to.
  AVFilterInOut* outputs = lav::avfilter_inout_alloc();
  AVFilterInOut* inputs = lav::avfilter_inout_alloc();
  bool ok = outputs && inputs;
  if (ok) {
    outputs->name = lav::av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = lav::av_strdup("out");
    inputs->filter_ctx = sink;
    // split sends the picture to palettegen, which builds a palette from this single frame, and to
    // paletteuse, which maps the second copy onto that palette.
    ok = lav::avfilter_graph_parse_ptr(graph.get(),
                                       "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];"
                                       "[b][p]paletteuse",
                                       &inputs, &outputs, nullptr) >= 0 &&
         lav::avfilter_graph_config(graph.get(), nullptr) >= 0;
  }
  // Freed on every path, whether or not parsing used them.
  lav::avfilter_inout_free(&outputs);
  lav::avfilter_inout_free(&inputs);
  if (!ok) return false;
  // The clone is a new frame referencing rgb's data, so the caller's frame keeps its own fields;
  // pts 0 gives the lone frame a timestamp.
  AVFrame* in = lav::av_frame_clone(&rgb);
  if (!in) return false;
  in->pts = 0;
  // The palette is made once the input has ended.
  const bool sent = lav::av_buffersrc_add_frame_flags(source, in, 0) >= 0 &&
                    lav::av_buffersrc_add_frame_flags(source, nullptr, 0) >= 0;
  lav::av_frame_free(&in);
  // Succeeds only if the sink yields a PAL8 frame.
  return sent && lav::av_buffersink_get_frame(sink, &paletted) >= 0 && paletted.format == AV_PIX_FMT_PAL8;
}

}  // namespace

// Indexes 0 to 5 give ".JPG" to ".PNG". Anything else, including -1, gives an empty string, which
// FormatOf rejects.
std::string SnapshotExtension(int formatIndex) {
  static const char* const kExtensions[] = {".JPG", ".BMP", ".TGA", ".TIFF", ".GIF", ".PNG"};
  return formatIndex >= 0 && formatIndex < 6 ? kExtensions[formatIndex] : "";
}

std::string SnapshotFileName(const std::string& folder, const std::string& playedFile, int counter,
                             const std::string& extension) {
  // Folder "pics", played file "clips/movie.mkv", counter 0 and ".PNG" give "pics/movie_1.PNG". An
  // empty folder yields a path that starts at "/".
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::filesystem::path(playedFile).stem().string() + "_" + std::to_string(counter + 1) +
         extension;
}

bool WriteSnapshot(const TBitmap& bitmap, const std::string& fileName) {
  const TImageFormat* format = FormatOf(fileName);
  if (!format || bitmap.Empty()) return false;
  const AVCodec* codec = lav::avcodec_find_encoder(format->codec);
  std::unique_ptr<AVCodecContext, TCodecFree> encoder(codec ? lav::avcodec_alloc_context3(codec) : nullptr);
  std::unique_ptr<AVFrame, TFrameFree> frame(lav::av_frame_alloc());
  std::unique_ptr<AVPacket, TPacketFree> packet(lav::av_packet_alloc());
  if (!encoder || !frame || !packet) return false;
  encoder->width = bitmap.Width();
  encoder->height = bitmap.Height();
  // Without the filter library (a probe's set) a GIF takes the fixed 3-3-2 palette.
  const bool paletted =
      format->pixelFormat == AV_PIX_FMT_PAL8 && TFFmpegLoader::Instance().Loaded(libAVFilter);
  const AVPixelFormat pixelFormat =
      format->pixelFormat == AV_PIX_FMT_PAL8 && !paletted ? AV_PIX_FMT_RGB8 : format->pixelFormat;
  encoder->pix_fmt = pixelFormat;
  encoder->time_base = {1, 25};
  if (format->codec == AV_CODEC_ID_MJPEG) {
    // The best quality the encoder has: quantiser 1 everywhere.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    // FF_QP2LAMBDA is the lambda of quantiser 1, so global_quality and qmin = qmax = 1 ask for the
    // same quantiser. frame->quality below carries it to the frame.
    encoder->global_quality = FF_QP2LAMBDA;
    encoder->qmin = encoder->qmax = 1;
    encoder->color_range = AVCOL_RANGE_JPEG;
  }
  {
    // Opening shares CodecLock with TCodecFree.
    std::lock_guard<std::mutex> codecLock(CodecLock());
    if (lav::avcodec_open2(encoder.get(), codec, nullptr) < 0) return false;
  }
  frame->format = paletted ? AV_PIX_FMT_RGB24 : pixelFormat;
  frame->width = bitmap.Width();
  frame->height = bitmap.Height();
  frame->quality = encoder->global_quality;
  if (lav::av_frame_get_buffer(frame.get(), 0) < 0) return false;
  TBitmapConverter converter;
  if (!converter.BitmapToFrame(bitmap, *frame)) return false;
  if (paletted) {
    std::unique_ptr<AVFrame, TFrameFree> indexed(lav::av_frame_alloc());
    if (!indexed || !ToOwnPalette(*frame, *indexed)) return false;
    // The paletted frame replaces the RGB24 one, which the unique_ptr frees.
    frame = std::move(indexed);
  }
  // Sending nullptr after the picture flushes the encoder, so the single packet is ready at once;
  // only that first packet is written.
  if (lav::avcodec_send_frame(encoder.get(), frame.get()) < 0 ||
      lav::avcodec_send_frame(encoder.get(), nullptr) < 0 ||
      lav::avcodec_receive_packet(encoder.get(), packet.get()) < 0)
    return false;
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (!file) return false;
  const bool written =
      std::fwrite(packet->data, 1, std::size_t(packet->size), file) == std::size_t(packet->size);
  // The file is closed even when writing failed. A short write or a failed close removes the
  // partial file, and the remove's own error is ignored.
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::error_code ignored;
  std::filesystem::remove(fileName, ignored);
  return false;
}

}  // namespace vm
