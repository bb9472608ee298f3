/*
 * Copies an input's chapters into an output, shifted into the output's time and clipped to the
 * recorded section. CopyChapters converts the µs shift and length into each chapter's own time
 * base, skips chapters outside the section, and builds a copy that AppendChapter adds by growing
 * the output's array by one slot.
 */
#include "engine/transcode/chapters.h"

#include <algorithm>

namespace vm {
namespace {

bool AppendChapter(AVFormatContext& out, AVChapter* chapter) {
  const std::size_t n = out.nb_chapters;
  void* grown = lav::av_realloc(out.chapters, (n + 1) * sizeof(AVChapter*));
  if (!grown) return false;
  out.chapters = static_cast<AVChapter**>(grown);
  out.chapters[n] = chapter;
  // The count grows only after the new slot is filled.
  out.nb_chapters = static_cast<unsigned>(n + 1);
  return true;
}

}  // namespace

bool CopyChapters(const AVFormatContext& in, AVFormatContext& out, std::int64_t startTime,
                  std::int64_t inputOffset, std::int64_t recordingTime) {
  for (unsigned i = 0; i < in.nb_chapters; ++i) {
    const AVChapter& src = *in.chapters[i];
    const std::int64_t shift = lav::av_rescale_q(startTime - inputOffset, AV_TIME_BASE_Q, src.time_base);
    const std::int64_t length = recordingTime == INT64_MAX
                                    ? INT64_MAX
                                    : lav::av_rescale_q(recordingTime, AV_TIME_BASE_Q, src.time_base);
    if (src.end < shift) continue;                                    // ends before the section
    // The INT64_MAX check keeps length + shift from overflowing.
    if (length != INT64_MAX && src.start > length + shift) continue;  // starts after it
    auto* chapter = static_cast<AVChapter*>(lav::av_mallocz(sizeof(AVChapter)));
    if (!chapter) return false;
    chapter->id = src.id;
    chapter->time_base = src.time_base;
    chapter->start = std::max<std::int64_t>(0, src.start - shift);
    // Example: time base 1/1000, shift 2000, source 1000..5000 and no length limit gives start
    // max(0, -1000) = 0 and end 3000.
    chapter->end = std::min(length, src.end - shift);
    if (src.metadata && lav::av_dict_copy(&chapter->metadata, src.metadata, 0) < 0) {
      lav::av_dict_free(&chapter->metadata);
      lav::av_free(chapter);
      return false;
    }
    if (!AppendChapter(out, chapter)) {
      lav::av_dict_free(&chapter->metadata);
      lav::av_free(chapter);
      return false;
    }
  }
  return true;
}

}  // namespace vm
