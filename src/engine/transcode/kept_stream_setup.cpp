// The output streams that carry a source's subtitle tracks and cover picture unchanged in
// meaning: each is bound to its source stream when the output is opened.
#include <map>

#include "engine/picture/stream_picture.h"
#include "engine/transcode/custom_ffmpeg.h"
#include "engine/transcode/kept_streams.h"

namespace vm {

// Each subtitle track of every input that is not discarded either gets an output stream, copied or
// re-encoded as RouteSubtitle decides, or is counted under the reason it is lost. After the loop,
// each distinct reason gives one notice.
void TCustomFFmpeg::AddKeptSubtitles(TOutputFile& of) {
  const TOptionState& o = options_.State();
  std::map<std::string, int> lost;  // by reason, so each reason is told once
  for (int f = 0; f < InputCount(); ++f) {
    const AVFormatContext& ic = *inputs_[f].ctx;
    for (int i = 0; i < inputs_[f].streamCount; ++i) {
      const AVStream& st = *ic.streams[i];
      if (st.codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE || st.discard == AVDISCARD_ALL) continue;
      const TSubtitleRoute route = RouteSubtitle(*of.ctx->oformat, st.codecpar->codec_id);
      if (!route.Kept) {
        // Tracks lost for the same reason share one count. Three picture subtitle tracks going
        // into an MP3 give a single entry, "MP3 has no subtitles", with count 3.
        ++lost[SubtitleLossReason(*of.ctx->oformat, of.fileName, st.codecpar->codec_id)];
        continue;
      }
      TPendingStream& p = NewStream(of, AVMEDIA_TYPE_SUBTITLE);
      p.sourceFile = f;
      p.sourceStream = i;
      p.maxFrames = o.MaxFrames[mkSubtitle];
      p.language = o.SubtitleLanguage;
      if (route.Copy) {
        p.copy = true;
      } else {
        // A zero tag lets FindNamedEncoder fill in the tag of the named codec. NewEncoder then
        // sets it on the context only if it is nonzero.
        std::uint32_t tag = 0;
        p.enc = NewEncoder(of, p, mkSubtitle, route.Encoder, tag);
      }
      if (!o.SubtitleLanguage.empty())
        lav::av_dict_set(&p.st->metadata, "language", o.SubtitleLanguage.c_str(), 0);
    }
  }
  for (const auto& [reason, count] : lost) AddNotice(SubtitlesNotKeptText(count, reason));
}

// Only the first attached picture that is not discarded and that the output format can carry
// becomes a copied video stream. Any later covers are ignored.
void TCustomFFmpeg::AddCover(TOutputFile& of) {
  for (int f = 0; f < InputCount(); ++f) {
    const AVFormatContext& ic = *inputs_[f].ctx;
    for (int i = 0; i < inputs_[f].streamCount; ++i) {
      const AVStream& st = *ic.streams[i];
      if (!IsAttachedPicture(st) || st.discard == AVDISCARD_ALL ||
          !CarriesCover(*of.ctx->oformat, st.codecpar->codec_id))
        continue;
      TPendingStream& p = NewStream(of, AVMEDIA_TYPE_VIDEO);
      p.copy = true;
      p.sourceFile = f;
      p.sourceStream = i;
      return;  // players show one cover
    }
  }
}

// Notices accumulate into one text, joined by "; ".
void TCustomFFmpeg::AddNotice(const std::string& text) {
  if (!notice_.empty()) notice_ += "; ";
  notice_ += text;
}

}  // namespace vm
