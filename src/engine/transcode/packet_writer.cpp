// Writing the packets of an output stream: through its bitstream filters, then the
// container's interleaving writer; and emptying the filters at the end of the stream.
#include <algorithm>

#include "common/text_format.h"
#include "engine/ffmpeg_logger.h"
#include "engine/file_names.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {

void TCustomFFmpeg::WriteFrame(TOutputStream& ost, AVPacket* pkt) {
  PassThroughFilters(ost, 0, pkt);
}

void TCustomFFmpeg::FlushBitstreamFilters(TOutputStream& ost) {
  if (ost.bsfsFlushed) return;
  ost.bsfsFlushed = true;
  if (!ost.bsfs.empty()) PassThroughFilters(ost, 0, nullptr);
}

void TCustomFFmpeg::PassThroughFilters(TOutputStream& ost, std::size_t stage, AVPacket* pkt) {
  if (stage == ost.bsfs.size()) {
    if (pkt) Mux(ost, pkt);
    return;
  }
  // A filter may give several packets for one, or keep some until the stream ends (null).
  AVBSFContext* bsf = ost.bsfs[stage].get();
  int err = lav::av_bsf_send_packet(bsf, pkt);
  if (err < 0 && pkt) lav::av_packet_unref(pkt);
  while (err >= 0) {
    TPacketPtr out = NewPacket();
    if (!out) Fail("Out of memory");
    err = lav::av_bsf_receive_packet(bsf, out.get());
    if (err < 0) break;
    PassThroughFilters(ost, stage + 1, out.get());
  }
  if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_EOF) {
    const std::string msg = Format("%s failed for stream %d, codec %s: %s", bsf->filter->name, ost.st->index,
                                   ost.copy ? "copy" : ost.enc->codec->name, AVErrorText(err).c_str());
    if (options_.State().ExitOnError) Fail(msg);
    LogFmt(llError, "%s", msg.c_str());
  }
  if (!pkt) PassThroughFilters(ost, stage + 1, nullptr);
}

void TCustomFFmpeg::Mux(TOutputStream& ost, AVPacket* pkt) {
  // The parts of a joined copy need not fit exactly; the container takes only rising times.
  if (joined_ && ost.copy) {
    std::int64_t last = AV_NOPTS_VALUE;
    for (auto& other : ost_)
      if (other->st == ost.st && other->lastDts != AV_NOPTS_VALUE) last = std::max(last, other->lastDts);
    // Containers that store only presentation times (Matroska) give a part's first pictures
    // no decoding time; the muxer would guess one from the part before, going backwards.
    if (pkt->dts == AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE) pkt->dts = last;
    if (pkt->dts != AV_NOPTS_VALUE) {
      if (last != AV_NOPTS_VALUE && pkt->dts <= last) {
        if (options_.State().Verbose > 2)
          LogFmt(llVerbose, "stream %d: decode time %lld follows %lld, moved on", ost.st->index,
                 static_cast<long long>(pkt->dts), static_cast<long long>(last));
        pkt->dts = last + 1;
        if (pkt->pts != AV_NOPTS_VALUE && pkt->pts < pkt->dts) pkt->pts = pkt->dts;
      }
      ost.lastDts = pkt->dts;
    }
  }
  // The end of what has been shown: a joined output's next part starts there.
  const std::int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
  if (ts != AV_NOPTS_VALUE)
    ost.outTime = std::max(ost.outTime.load(), (ts + pkt->duration) * av_q2d(ost.st->time_base));
  ++ost.frames;
  const int err = lav::av_interleaved_write_frame(outputs_[ost.file].ctx, pkt);
  if (err < 0 && IsDiskWriteError(err)) Fail(DiskWriteErrorText(outputs_[ost.file].fileName, err));
  if (err < 0) Fail("av_interleaved_write_frame()" + std::string(": ") + AVErrorText(err));
}

}  // namespace vm
