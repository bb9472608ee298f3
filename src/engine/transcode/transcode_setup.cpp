// Binding output streams to input streams, choosing and opening the codecs, headers; and
// closing everything a task opened.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/text_format.h"
#include "engine/audio_tracks.h"
#include "engine/ffmpeg_loader.h"
#include "engine/ffmpeg_logger.h"
#include "engine/file_names.h"
#include "engine/picture/stream_picture.h"
#include "engine/transcode/chapters.h"
#include "engine/transcode/custom_ffmpeg.h"
#include "engine/transcode/encoder_messages.h"
#include "engine/transcode/interlace_plan.h"
#include "engine/transcode/kept_streams.h"

namespace vm {
namespace {

// An encoder with no pixel-format list counts as taking none.
bool Takes(const AVCodec* codec, AVPixelFormat format) {
  if (!codec || !codec->pix_fmts) return false;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == format) return true;
  return false;
}

// H.265 and AV1 encoders that take 10-bit pictures can keep HDR.
bool KeepsHdr(const AVCodec* codec) {
  return codec && (codec->id == AV_CODEC_ID_HEVC || codec->id == AV_CODEC_ID_AV1) &&
         Takes(codec, AV_PIX_FMT_YUV420P10LE);
}

// Depth of the first component; an unknown format counts as 8 bits.
int BitDepth(AVPixelFormat format) {
  const AVPixFmtDescriptor* d = lav::av_pix_fmt_desc_get(format);
  return d ? d->comp[0].depth : 8;
}

bool IsDiscarded(const AVStream* st) {
  return st->discard == AVDISCARD_ALL;
}

}  // namespace

// An output reads its stream list from outputs_[owner], which may be another output's. All indexes
// are checked before any TOutputStream is made; each output stream's source comes from its own
// pending source, else the stream map at its running position, else an automatic choice.
void TCustomFFmpeg::BindStreams() {
  const TOptionState& o = options_.State();
  int total = 0;
  for (std::size_t k = 0; k < outputs_.size(); ++k) {
    const TOutputFile& owner = outputs_[outputs_[k].owner];
    if (owner.streams.empty())
      Fail(Format("Output file #%d does not contain any stream", static_cast<int>(k)));
    total += static_cast<int>(owner.streams.size());
  }
  const auto& maps = o.StreamMaps;
  if (!maps.empty()) {
    // Example: two outputs with 2 and 1 streams need exactly 3 maps, taken in that order.
    if (static_cast<int>(maps.size()) != total)
      Fail("Number of stream maps must match number of output streams");
    for (const TStreamMap& m : maps) {
      // Both the source and the sync stream of each map must exist.
      for (auto [f, s] :
           {std::pair{m.FileIndex, m.StreamIndex}, std::pair{m.SyncFileIndex, m.SyncStreamIndex}})
        if (f < 0 || f >= InputCount() || s < 0 || s >= inputs_[f].streamCount)
          Fail(Format("Could not find input stream #%d.%d", f, s));
    }
  }
  auto findIst = [&](int file, int stream) -> TInputStream* {
    for (auto& ist : ist_)
      if (ist->file == file && ist->index == stream) return ist.get();
    return nullptr;
  };

  // n runs across all output files, so maps[n] is the map of the n-th output stream overall.
  int n = 0;
  for (std::size_t k = 0; k < outputs_.size(); ++k) {
    TOutputFile& of = outputs_[k];
    TOutputFile& owner = outputs_[of.owner];
    for (std::size_t s = 0; s < owner.streams.size(); ++s, ++n) {
      TPendingStream& p = owner.streams[s];
      auto ost = std::make_unique<TOutputStream>();
      ost->file = static_cast<int>(k);
      ost->index = static_cast<int>(s);
      ost->st = p.st;
      ost->kind = p.kind;
      ost->copy = p.copy;
      ost->encoding = !p.copy;
      ost->enc = p.enc;
      ost->bsfNames = p.bsfNames;
      ost->maxFrames = p.maxFrames;
      if (p.sourceFile >= 0) {
        ost->source = findIst(p.sourceFile, p.sourceStream);
        ost->sync = ost->source;
        if (!ost->source) Fail(Format("Could not find input stream #%d.%d", p.sourceFile, p.sourceStream));
      } else if (!maps.empty()) {
        const TStreamMap& m = maps[n];
        ost->source = findIst(m.FileIndex, m.StreamIndex);
        ost->sync = findIst(m.SyncFileIndex, m.SyncStreamIndex);
        // A mapped source of another media kind than the output stream is refused.
        if (ost->source->st->codecpar->codec_type != p.kind)
          Fail(Format("Codec type mismatch for mapping #%d.%d -> #%d.%d", m.FileIndex, m.StreamIndex,
                      static_cast<int>(k), static_cast<int>(s)));
      } else {
        // Per input in order: the chosen audio track (else the one marked default, else the
        // first); for the other kinds the library's pick of the best stream.
        for (int f = 0; f < InputCount() && !ost->source; ++f) {
          // A joined output takes streams only from the input that is its part.
          if (joined_ && f != of.part) continue;
          const int best = p.kind == AVMEDIA_TYPE_AUDIO
                               ? AudioTrackStream(*inputs_[f].ctx, p.audioTrack)
                               : lav::av_find_best_stream(inputs_[f].ctx.get(), p.kind, -1, -1, nullptr, 0);
          // Discarded streams and attached (cover) pictures are never chosen automatically.
          if (best >= 0 && !IsDiscarded(inputs_[f].ctx->streams[best]) &&
              !IsAttachedPicture(*inputs_[f].ctx->streams[best]))
            ost->source = findIst(f, best);
        }
        // An explicitly asked audio track that is missing fails instead of falling back.
        if (!ost->source && p.kind == AVMEDIA_TYPE_AUDIO && p.audioTrack > 0)
          Fail(Format("The source has no audio track %d", p.audioTrack));
        // The loop does not stop at a match, so the last matching stream over all inputs is
        // chosen.
        if (!ost->source && !joined_) {
          for (auto& ist : ist_)
            if (ist->st->codecpar->codec_type == p.kind && !IsDiscarded(ist->st) &&
                !IsAttachedPicture(*ist->st))
              ost->source = ist.get();
        }
        if (!ost->source)
          Fail(Format("Could not find input stream matching output stream #%d.%d (%s)", static_cast<int>(k),
                      static_cast<int>(s), MediaKindText(p.kind)));
        ost->sync = ost->source;
      }
      // Marks the input stream as used, so the final loop leaves it readable.
      ost->source->discard = false;
      ost_.push_back(std::move(ost));
    }
  }
  // What no output takes the demuxers need not read at all.
  for (auto& ist : ist_)
    if (ist->discard) ist->st->discard = AVDISCARD_ALL;
}

// Refuses copying where a decoded frame would be needed (hooks, flagged post-processing, volume),
// then takes the source's parameters and timing as they are.
void TCustomFFmpeg::SetupCopy(TOutputStream& ost) {
  const TOptionState& o = options_.State();
  TInputStream& ist = *ost.source;
  const AVCodecParameters* in = ist.st->codecpar;
  // A cover picture is stored as it is: no frame of it reaches the hooks or the preview.
  if (ost.kind == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(*ist.st)) {
    if (hookOn_) Fail("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
    if (!videoHooks_.Empty()) Fail("-vcodec copy and -vhook are incompatible (frames are not decoded)");
    if (Flags()) Fail("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
  }
  if (ost.kind == AVMEDIA_TYPE_AUDIO && o.AudioVolume != 256)
    Fail("-acodec copy and -vol are incompatible (frames are not decoded)");
  // Read before avcodec_parameters_copy overwrites it: a tag set for the output wins over the
  // source's.
  const std::uint32_t tag = ost.st->codecpar->codec_tag;
  lav::avcodec_parameters_copy(ost.st->codecpar, in);
  const AVOutputFormat* fmt = outputs_[ost.file].ctx->oformat;
  std::uint32_t outTag = tag ? tag : in->codec_tag;
  // A tag the container's table maps to another codec is cleared; 0 leaves the muxer to choose.
  if (fmt->codec_tag && lav::av_codec_get_id(fmt->codec_tag, outTag) != in->codec_id) outTag = 0;
  ost.st->codecpar->codec_tag = outTag;
  if (ost.kind == AVMEDIA_TYPE_AUDIO) {
    // MP3 with block_align 1, and AC3, go out with block_align 0.
    if ((in->codec_id == AV_CODEC_ID_MP3 && in->block_align == 1) || in->codec_id == AV_CODEC_ID_AC3)
      ost.st->codecpar->block_align = 0;
  }
  if (ost.kind == AVMEDIA_TYPE_VIDEO) {
    // The stored picture goes out as it is, so the player still has to turn it.
    std::size_t size = 0;
    // The display matrix is copied as raw side data, size bytes long.
    const std::uint8_t* matrix = lav::av_stream_get_side_data(ist.st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size > 0) {
      std::uint8_t* copy = lav::av_stream_new_side_data(ost.st, AV_PKT_DATA_DISPLAYMATRIX, size);
      if (!copy) Fail("Out of memory");
      std::memcpy(copy, matrix, size);
    }
    // The container's pixel shape is the one players read; the bitstream's may differ
    // (H.263 stores its own), and muxers refuse a copy whose two disagree.
    const AVRational sar =
        ist.st->sample_aspect_ratio.num ? ist.st->sample_aspect_ratio : ist.st->codecpar->sample_aspect_ratio;
    ost.st->sample_aspect_ratio = ost.st->codecpar->sample_aspect_ratio = sar;
    ost.st->avg_frame_rate = ist.st->avg_frame_rate;
    ost.st->r_frame_rate = ist.st->r_frame_rate;
  }
  // Copied packets keep the source's time base; copyTimeBase records it for later timestamp work.
  ost.st->time_base = ist.st->time_base;
  ost.copyTimeBase = ist.st->time_base;
}

void TCustomFFmpeg::SetupVideoEncoder(TOutputStream& ost) {
  const TOptionState& o = options_.State();
  TInputStream& ist = *ost.source;
  TEncoder& e = *ost.enc;
  AVCodecContext* c = e.ctx.get();
  const AVCodecParameters* in = ist.st->codecpar;
  if (in->format == AV_PIX_FMT_NONE) Fail("Video pixel format is unknown, stream cannot be encoded");
  // A joined output shares its encoder, so only the first stream to reach it sets it up.
  if (e.originalFormat >= 0) return;  // shared encoder of a joined output, already set up
  SetupPicturePacing(ost);
  // Crop, scale and pad work on the upright picture.
  const TUprightPicture upright = UprightPicture(*ist.st, ist.rotation);
  const int inWidth = upright.Width;
  const int inHeight = upright.Height;
  e.topBand = o.FrameTopBand;
  e.bottomBand = o.FrameBottomBand;
  e.leftBand = o.FrameLeftBand;
  e.rightBand = o.FrameRightBand;
  e.padTop = o.FramePadTop;
  e.padBottom = o.FramePadBottom;
  e.padLeft = o.FramePadLeft;
  e.padRight = o.FramePadRight;
  // An output opened before any input has no size yet: it takes the source's.
  if (c->width <= 0 || c->height <= 0) {
    c->width = inWidth - e.leftBand - e.rightBand + e.padLeft + e.padRight;
    c->height = inHeight - e.topBand - e.bottomBand + e.padTop + e.padBottom;
  }
  e.cropping = e.topBand || e.bottomBand || e.leftBand || e.rightBand;
  e.padding = e.padTop || e.padBottom || e.padLeft || e.padRight;
  // Runs before resizing is computed because it may change c->pix_fmt, and a format change alone
  // needs conversion.
  PlanPictures(ost, inWidth, inHeight);
  e.resizing = (inWidth - e.leftBand - e.rightBand + e.padLeft + e.padRight != c->width) ||
               (inHeight - e.topBand - e.bottomBand + e.padTop + e.padBottom != c->height) ||
               in->format != c->pix_fmt;
  e.originalWidth = inWidth;
  e.originalHeight = inHeight;
  e.originalFormat = in->format;
  // The picture left inside the padding must have a positive size.
  if (c->width - e.padLeft - e.padRight <= 0 || c->height - e.padTop - e.padBottom <= 0)
    Fail("Cannot get resampling context");
  // spare is a picture in the encoder's size and format, allocated only when the picture has to be
  // cropped, padded or converted.
  if (e.padding || e.resizing || e.cropping) {
    e.spare = NewFrame();
    if (!e.spare) Fail("Cannot allocate temp picture, check pix fmt");
    e.spare->format = c->pix_fmt;
    e.spare->width = c->width;
    e.spare->height = c->height;
    if (lav::av_frame_get_buffer(e.spare.get(), 0) < 0) Fail("Cannot allocate temp picture, check pix fmt");
  }
  // With any filter (user filters, deinterlacing or tone mapping, colour scaling) a filter graph
  // does the work and no scaler is made.
  if (!o.VFilters.empty() || !e.headFilters.empty() || !e.scaleColour.empty()) {
    BuildFilterGraph(ost);
    return;
  }
  // Padding alone needs no scaler; the scaler maps the cropped area to the area inside the
  // padding.
  if (e.resizing || e.cropping) {
    e.scaler.reset(lav::sws_getContext(inWidth - e.leftBand - e.rightBand,
                                       inHeight - e.topBand - e.bottomBand, AVPixelFormat(in->format),
                                       c->width - e.padLeft - e.padRight, c->height - e.padTop - e.padBottom,
                                       c->pix_fmt, options_.ScalerFlags(), nullptr, nullptr, nullptr));
    if (!e.scaler) Fail("Cannot get resampling context");
  }
}

void TCustomFFmpeg::PlanPictures(TOutputStream& ost, int inWidth, int inHeight) {
  const TOptionState& o = options_.State();
  TEncoder& e = *ost.enc;
  AVCodecContext* c = e.ctx.get();
  const AVCodecParameters* in = ost.source->st->codecpar;
  const bool hdrKeepable = o.KeepHdr && KeepsHdr(e.codec);
  // Only HDR sources change the format: raised to 10-bit when HDR is kept, lowered to 8-bit 4:2:0
  // when it is not and the encoder takes that.
  if (IsHdrTransfer(in->color_trc)) {
    // Kept HDR needs 10 bits; SDR made from it goes out in 8 bits as SDR pictures do, also
    // where the encoder would take the source's 10-bit format.
    if (hdrKeepable && BitDepth(c->pix_fmt) < 10)
      c->pix_fmt = AV_PIX_FMT_YUV420P10LE;
    else if (!hdrKeepable && BitDepth(c->pix_fmt) > 8 && Takes(e.codec, AV_PIX_FMT_YUV420P))
      c->pix_fmt = AV_PIX_FMT_YUV420P;
  }
  const TColourPlan colour = PlanColour(*in, inWidth, inHeight, c->width, c->height, c->pix_fmt, hdrKeepable);
  c->color_primaries = colour.primaries;
  c->color_trc = colour.transfer;
  c->colorspace = colour.matrix;
  c->color_range = colour.range;
  e.scaleColour = colour.scaleArgs;
  const bool outputInterlaced =
      o.TopFieldFirst >= 0 || (c->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME));
  const TInterlacing interlacing =
      PlanInterlacing(in->field_order, in->height, outputInterlaced, o.DoDeinterlace);
  e.headFilters = DeinterlaceSteps(interlacing, in->field_order);
  if (interlacing != TInterlacing::None && e.headFilters.empty())
    LogFmt(llWarning, "Interlaced source: no deinterlacing filter (bwdif) in these libraries");
  else if (interlacing == TInterlacing::Flagged)
    LogFmt(llVerbose, "Deinterlacing with bwdif: the stream is interlaced");
  else if (interlacing == TInterlacing::Detect)
    LogFmt(llVerbose, "Deinterlacing with bwdif the pictures idet finds interlaced");
  // Pictures going through deinterlacing, or a forced deinterlace, are marked progressive.
  if (!e.headFilters.empty() || o.DoDeinterlace) c->field_order = AV_FIELD_PROGRESSIVE;
  if (colour.toneMap) {
    bool toneMapped = false;
    // Tone-mapping steps come after the deinterlacing steps in the head filters.
    for (TFilterStep& step : ToneMapSteps(*in, c->pix_fmt, &toneMapped)) e.headFilters.push_back(step);
    if (toneMapped)
      LogFmt(llVerbose, "HDR source tone-mapped to BT.709 SDR");
    else
      LogFmt(llWarning,
             "HDR source: no tone-mapping filters (zscale, tonemap) in these libraries; only the "
             "colour matrix is converted to BT.709");
  }
}

void TCustomFFmpeg::SetupAudioEncoder(TOutputStream& ost) {
  TEncoder& e = *ost.enc;
  const AVCodecParameters* in = ost.source->st->codecpar;
  // Resampling also happens at equal rates when AudioSyncMethod is above 1.
  e.resample = in->sample_rate != e.ctx->sample_rate || options_.State().AudioSyncMethod > 1;
}

// Only for encoders flagged for pass 1 or 2. The log name is "<prefix>-<number>.log", e.g.
// ffmpeg2pass-0.log for the first output stream with no prefix set.
void TCustomFFmpeg::SetupTwoPass(TOutputStream& ost, int number) {
  const TOptionState& o = options_.State();
  TEncoder& e = *ost.enc;
  AVCodecContext* c = e.ctx.get();
  if (!(c->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return;
  std::string name =
      Format("%s-%d.log", o.PassLogFileName.empty() ? "ffmpeg2pass" : o.PassLogFileName.c_str(), number);
  if (name.size() > 1023) name.resize(1023);
  // libx264 keeps its statistics in a file of its own (by default in the current folder);
  // it gets the same name, so both passes meet at the log file the options name.
  if (e.codec && std::strcmp(e.codec->name, "libx264") == 0 && c->priv_data)
    lav::av_opt_set(c->priv_data, "stats", name.c_str(), 0);
  // libx265 knows the passes only through its own parameters, added to those it has; its
  // file gets a name of its own, as the log file stays open beside it.
  if (e.codec && std::strcmp(e.codec->name, "libx265") == 0 && c->priv_data) {
    std::uint8_t* current = nullptr;
    std::string params;
    if (lav::av_opt_get(c->priv_data, "x265-params", 0, &current) >= 0 && current)
      params = reinterpret_cast<const char*>(current);
    lav::av_free(current);
    // Example: "crf=20" becomes "crf=20:pass=1:stats=ffmpeg2pass-0.log.x265" in pass 1.
    params += Format("%spass=%d:stats=%s.x265", params.empty() ? "" : ":",
                     (c->flags & AV_CODEC_FLAG_PASS1) ? 1 : 2, name.c_str());
    lav::av_opt_set(c->priv_data, "x265-params", params.c_str(), 0);
  }
  // Pass 1 keeps the log open for the encoder's statistics; pass 2 reads the whole log into
  // memory.
  if (c->flags & AV_CODEC_FLAG_PASS1) {
    e.logFile = std::fopen(name.c_str(), "wb");
    if (!e.logFile) Fail(Format("Cannot write log file %s for pass-1 encoding", name.c_str()));
  } else {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) Fail(Format("Cannot read log file %s for pass-2 encoding", name.c_str()));
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) e.statsIn.append(buffer, got);
    std::fclose(f);
    // stats_in points into statsIn, so statsIn must not change or go while the encoder is open.
    c->stats_in = e.statsIn.data();
  }
}

// Copied streams and encoders already opened (shared by a joined output) are skipped. Subtitle
// encoders need their decoder open first; opening happens under CodecLock, then the opened
// settings are copied to the stream.
void TCustomFFmpeg::OpenEncoders() {
  for (auto& ost : ost_) {
    if (!ost->encoding) continue;
    TEncoder& e = *ost->enc;
    if (e.opened) continue;
    const char* kind = MediaKindText(ost->kind);
    if (!e.codec) {
      const std::string msg = Format("Encoder (codec id %d) not found for output stream #%d.%d (%s)",
                                     e.ctx->codec_id, ost->file, ost->index, kind);
      LogFmt(llError, "%s", msg.c_str());
      Fail(msg);
    }
    if (ost->kind == AVMEDIA_TYPE_SUBTITLE) PrepareSubtitleEncoder(*ost);
    QuietEncoder(*e.ctx);
    int err;
    {
      std::lock_guard lock(CodecLock());
      err = lav::avcodec_open2(e.ctx.get(), e.codec, nullptr);
    }
    if (err < 0)
      Fail(Format(
          "Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect parameters such "
          "as bit_rate, rate, width or height",
          ost->file, ost->index, kind));
    e.opened = true;
    lav::avcodec_parameters_from_context(ost->st->codecpar, e.ctx.get());
    ost->st->time_base = e.ctx->time_base;
    if (ost->kind == AVMEDIA_TYPE_VIDEO) {
      ost->st->avg_frame_rate = e.ctx->framerate;
      ost->st->sample_aspect_ratio = e.ctx->sample_aspect_ratio;
    }
    if (ost->kind == AVMEDIA_TYPE_AUDIO) {
      // Audio frames pass through a FIFO in the encoder's sample format and channel count, 1024
      // samples to start.
      e.fifo.reset(lav::av_audio_fifo_alloc(e.ctx->sample_fmt, e.ctx->ch_layout.nb_channels, 1024));
      e.audioFrame = NewFrame();
      if (!e.fifo || !e.audioFrame) Fail("av_fifo_alloc fail");
    }
  }
}

void TCustomFFmpeg::OpenDecoders() {
  for (auto& ist : ist_)
    if (ist->decoding) OpenDecoder(*ist);
}

// A non-null frame marks the decoder as already open, so it opens once even when a subtitle
// encoder opened it earlier.
void TCustomFFmpeg::OpenDecoder(TInputStream& ist) {
  if (ist.frame) return;  // opened early for a subtitle encoder
  const char* kind = MediaKindText(ist.st->codecpar->codec_type);
  if (!ist.decoder)
    Fail(Format("Decoder (codec id %d) not found for input stream #%d.%d (%s)", ist.st->codecpar->codec_id,
                ist.file, ist.index, kind));
  int err;
  {
    std::lock_guard lock(CodecLock());
    err = lav::avcodec_open2(ist.dec.get(), ist.decoder, nullptr);
  }
  if (err < 0)
    Fail(Format("Error while opening decoder for input stream #%d.%d (%s)", ist.file, ist.index, kind));
  ist.frame = NewFrame();
  if (!ist.frame)
    Fail(Format("Error while opening decoder for input stream #%d.%d (%s)", ist.file, ist.index, kind));
}

// Text subtitle encoders start from the styles the decoder announces, and every subtitle
// encoder needs a time base; both exist only once the decoder is open.
void TCustomFFmpeg::PrepareSubtitleEncoder(TOutputStream& ost) {
  AVCodecContext* c = ost.enc->ctx.get();
  // A missing or invalid time base becomes 1/AV_TIME_BASE, i.e. microseconds.
  if (c->time_base.num <= 0 || c->time_base.den <= 0) c->time_base = AVRational{1, AV_TIME_BASE};
  TInputStream& ist = *ost.source;
  OpenDecoder(ist);
  const AVCodecContext* d = ist.dec.get();
  // The header is copied only if the decoder has one and the encoder has none yet.
  if (!d->subtitle_header || d->subtitle_header_size <= 0 || c->subtitle_header) return;
  // One extra zeroed byte keeps the copied header terminated.
  c->subtitle_header = static_cast<std::uint8_t*>(lav::av_mallocz(d->subtitle_header_size + 1));
  if (!c->subtitle_header) Fail("Out of memory");
  std::memcpy(c->subtitle_header, d->subtitle_header, d->subtitle_header_size);
  c->subtitle_header_size = d->subtitle_header_size;
}

void TCustomFFmpeg::CopyChaptersAndMetadata() {
  const TOptionState& o = options_.State();
  // Explicit metadata maps run first and never overwrite keys already set.
  for (const TMetaDataMap& m : o.MetaDataMaps) {
    if (m.OutFile < 0 || m.OutFile >= OutputCount())
      Fail(Format("Invalid output file index %d map_meta_data(%d,%d)", m.OutFile, m.OutFile, m.InFile));
    if (m.InFile < 0 || m.InFile >= InputCount())
      Fail(Format("Invalid input file index %d map_meta_data(%d,%d)", m.InFile, m.OutFile, m.InFile));
    lav::av_dict_copy(&outputs_[m.OutFile].ctx->metadata, inputs_[m.InFile].ctx->metadata,
                      AV_DICT_DONT_OVERWRITE);
  }
  for (TOutputFile& of : outputs_) {
    // Shared outputs have no container of their own to fill.
    if (of.shared) continue;
    if (!inputs_.empty()) CopyContainerTags(inputs_[0].ctx->metadata, &of.ctx->metadata);
    if (WantsQuickTimeKeys(*of.ctx)) lav::av_opt_set(of.ctx->priv_data, "movflags", "+use_metadata_tags", 0);
    for (const TInputFile& in : inputs_)
      if (!CopyChapters(*in.ctx, *of.ctx, o.StartTime, in.tsOffset, o.RecordingTime)) Fail("Out of memory");
  }
}

void TCustomFFmpeg::WriteHeaders() {
  for (std::size_t k = 0; k < outputs_.size(); ++k) {
    TOutputFile& of = outputs_[k];
    if (of.shared) continue;
    // A disk-write error gets its own message naming the file.
    if (const int err = lav::avformat_write_header(of.ctx, nullptr); err < 0) {
      if (IsDiskWriteError(err)) Fail(DiskWriteErrorText(of.fileName, err));
      const std::string msg = Format(
          "Could not write header for output file #%d (incorrect codec parameters ?)", static_cast<int>(k));
      LogFmt(llError, "%s", msg.c_str());
      Fail(msg);
    }
    // Lets CloseAll write the trailer even after a failed run.
    of.headerWritten = true;
  }
  const TOptionState& o = options_.State();
  for (std::size_t k = 0; k < outputs_.size(); ++k)
    if (!outputs_[k].shared)
      lav::av_dump_format(outputs_[k].ctx, static_cast<int>(k), outputs_[k].ctx->url, 1);
  if (o.Verbose < 0) return;
  LogFmt(llVerbose, "Stream mapping:");
  for (auto& ost : ost_) {
    // Joined outputs are logged as file 0.
    const int file = joined_ ? 0 : ost->file;
    std::string line = Format("  Stream #%d.%d -> #%d.%d (%s)", ost->source->file, ost->source->index, file,
                              ost->index, MediaKindText(ost->kind));
    if (ost->sync != ost->source)
      line += Format(" [sync #%d.%d (%s)]", ost->sync->file, ost->sync->index,
                     MediaKindText(ost->sync->st->codecpar->codec_type));
    LogFmt(llVerbose, "%s", line.c_str());
  }
}

// The order matters: input streams are built, bound to outputs, each output is set up, encoders
// then decoders open, bitstream filters are initialised from the opened parameters, then chapters
// and metadata are copied and headers written.
void TCustomFFmpeg::TranscodeSetup() {
  const TOptionState& o = options_.State();
  ist_.clear();
  ost_.clear();
  for (int f = 0; f < InputCount(); ++f) {
    TInputFile& in = inputs_[f];
    for (int i = 0; i < in.streamCount; ++i) {
      auto ist = std::make_unique<TInputStream>();
      ist->file = f;
      ist->index = i;
      ist->st = in.ctx->streams[i];
      // The decoder context moves into the stream, leaving the input's slot empty.
      ist->dec = std::move(in.decoderContexts[i]);
      ist->decoder = in.decoders[i];
      if (ist->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ist->rotation = DisplayRotation(*ist->st);
      if (o.RateEmu) ist->rateEmuStart = ClockMicroseconds();
      ist_.push_back(std::move(ist));
    }
  }
  BindStreams();
  for (auto& ost : ost_) {
    TInputStream& ist = *ost->source;
    // A language given by option stays.
    lav::av_dict_copy(&ost->st->metadata, ist.st->metadata, AV_DICT_DONT_OVERWRITE);
    ost->st->disposition = ist.st->disposition;
    if (ost->copy) {
      SetupCopy(*ost);
    } else {
      if (ost->enc && ost->enc->ctx && ost->kind == AVMEDIA_TYPE_VIDEO) {
        ost->enc->ctx->bits_per_raw_sample = ist.st->codecpar->bits_per_raw_sample;
        ost->enc->ctx->chroma_sample_location = ist.st->codecpar->chroma_location;
      }
      ist.decoding = true;
      if (ost->kind == AVMEDIA_TYPE_VIDEO) {
        // The encoded picture stands upright: no turn is left for the player to apply.
        lav::av_dict_set(&ost->st->metadata, "rotate", nullptr, 0);
        if (ist.rotation && !ist.turner) ist.turner = std::make_unique<TPictureTurner>(ist.rotation);
        SetupVideoEncoder(*ost);
      }
      if (ost->kind == AVMEDIA_TYPE_AUDIO) SetupAudioEncoder(*ost);
    }
    // Two-pass runs only for the first part; the log number is the stream's position in ost_.
    if (ost->encoding && outputs_[ost->file].part == 0) SetupTwoPass(*ost, static_cast<int>(&ost - &ost_[0]));
    for (const std::string& name : ost->bsfNames) {
      const AVBitStreamFilter* filter = lav::av_bsf_get_by_name(name.c_str());
      AVBSFContext* bsf = nullptr;
      if (!filter || lav::av_bsf_alloc(filter, &bsf) < 0)
        Fail(Format("Unknown bitstream filter %s", name.c_str()));
      ost->bsfs.emplace_back(bsf);
    }
  }
  OpenEncoders();
  OpenDecoders();
  for (auto& ost : ost_) {
    // Bitstream filters see the stream as the encoder or the source gives it.
    AVRational tb = ost->copy ? ost->source->st->time_base : ost->enc->ctx->time_base;
    for (auto& bsf : ost->bsfs) {
      lav::avcodec_parameters_copy(bsf->par_in, ost->st->codecpar);
      bsf->time_base_in = tb;
      if (lav::av_bsf_init(bsf.get()) < 0) Fail(Format("Unknown bitstream filter %s", bsf->filter->name));
      lav::avcodec_parameters_copy(ost->st->codecpar, bsf->par_out);
      tb = bsf->time_base_out;
    }
  }
  // Start timestamps lead by the decoder's delay: e.g. 2 B-frames at 25 fps give -2·1000000/25 =
  // -80000 µs.
  for (auto& ist : ist_) {
    const AVRational rate = ist->st->avg_frame_rate;
    ist->pts = (rate.num && ist->dec)
                   ? -static_cast<std::int64_t>(ist->dec->has_b_frames * AV_TIME_BASE / av_q2d(rate))
                   : 0;
    ist->nextPts = AV_NOPTS_VALUE;
    ist->isStart = true;
  }
  CopyChaptersAndMetadata();
  WriteHeaders();
  if (!notice_.empty()) LogFmt(llWarning, "%s", notice_.c_str());
}

// Under CodecLock because codec contexts are opened under it too; encoders still held by pending
// streams are freed as well.
void TCustomFFmpeg::CloseCodecs() {
  std::lock_guard lock(CodecLock());
  for (auto& ost : ost_)
    if (ost->enc) ost->enc->ctx.reset();
  for (auto& ist : ist_) ist->dec.reset();
  for (auto& in : inputs_) in.decoderContexts.clear();
  for (auto& of : outputs_)
    for (auto& p : of.streams)
      if (p.enc) p.enc->ctx.reset();
}

// Writes the trailer of any output whose header was written, closes its file, and deletes an
// output left empty (0 bytes); the error_code forms keep filesystem errors from throwing.
void TCustomFFmpeg::CloseAll() {
  CloseCodecs();
  ost_.clear();
  ist_.clear();
  for (auto& of : outputs_) {
    if (of.shared || !of.ctx) continue;
    // A run that ended by an error still leaves a file the player can open.
    if (of.headerWritten && !of.trailerWritten) {
      lav::av_write_trailer(of.ctx);
      of.trailerWritten = true;
    }
    if (!(of.ctx->oformat->flags & AVFMT_NOFILE) && of.ctx->pb) lav::avio_closep(&of.ctx->pb);
    of.streams.clear();
    lav::avformat_free_context(of.ctx);
    of.ctx = nullptr;
    std::error_code ec;
    if (std::filesystem::is_regular_file(of.fileName, ec) &&
        std::filesystem::file_size(of.fileName, ec) == 0 && !ec)
      std::filesystem::remove(of.fileName, ec);
  }
  outputs_.clear();
  inputs_.clear();
  joined_ = false;
  if (vstatsFile_) {
    std::fclose(vstatsFile_);
    vstatsFile_ = nullptr;
  }
  videoHooks_.Release();
  hookConverter_.Reset();
  previewConverter_.Reset();
  workPicture_.reset();
}

}  // namespace vm
