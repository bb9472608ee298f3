#include "media/black_bar_finder.h"

#include <algorithm>

#include "engine/picture/stream_picture.h"

namespace vm {
namespace {

// A jump shorter than this is decoded through; a seek would land on the same key picture.
constexpr std::int64_t kSeekSpan = 3'000'000;
// Pictures decoded to reach one position at most: a file with rare key pictures is still
// looked at in reasonable time, a little before the position.
constexpr int kMostPicturesPerPosition = 300;

// Bars leave most of the frame to the picture (even a tall picture pillarboxed in a wide frame
// keeps a third of it); less is a dark picture with a little on it, such as a title or a clock.
bool PictureTooSmall(const TPictureArea& area, int width, int height) {
  return static_cast<long long>(area.Width()) * area.Height() * 4 < static_cast<long long>(width) * height;
}

}  // namespace

bool TBlackBarFinder::Fail(const std::string& text) {
  lastError_ = text;
  probe_.Close();
  return false;
}

bool TBlackBarFinder::PictureAt(std::int64_t at) {
  const std::int64_t now = probe_.PictureReady() ? probe_.FramePTS() : AV_NOPTS_VALUE;
  if (now != AV_NOPTS_VALUE && now >= at) return true;  // sparse pictures: this one is next
  if (now == AV_NOPTS_VALUE || at - now > kSeekSpan) probe_.Seek(sfBackward, at);
  for (int decoded = 0; decoded < kMostPicturesPerPosition; ++decoded) {
    if (!probe_.DecodeNextFrame()) return false;
    if (probe_.FramePTS() == AV_NOPTS_VALUE || probe_.FramePTS() >= at) break;
  }
  return true;
}

bool TBlackBarFinder::Find(const std::string& fileName, std::int64_t start, std::int64_t end,
                           TBlackBars& bars, const std::atomic<bool>* stop) {
  bars = TBlackBars();
  lastError_.clear();
  probe_.Close();
  const auto stopped = [stop] { return stop && stop->load(); };
  const char* const kStopped = "Stopped.";
  if (stopped()) return Fail(kStopped);
  if (!probe_.Open(fileName))
    return Fail("Cannot read \"" + fileName + "\"" +
                (probe_.LastError().empty() ? "" : ": " + probe_.LastError()));
  const int stream = probe_.SelectVideoStream(-1);
  if (probe_.VideoStreamCount() <= 0 || stream < 0) return Fail("\"" + fileName + "\" has no video.");
  TVideoStreamInfo video;
  probe_.GetVideoStreamInfo(stream, video);
  TFileStreamInfo file;
  probe_.GetFileStreamInfo(file);
  const std::int64_t length = video.DurationUs > 0 ? video.DurationUs : file.Duration;
  start = std::max<std::int64_t>(start, 0);
  if (end <= 0 || (length > 0 && end > length)) end = length;
  const int rotation = DisplayRotation(*probe_.FormatContext()->streams[stream]);

  // The first picture from the start: a file too short to seek in still shows one.
  if (!probe_.DecodeNextFrame()) return Fail("No picture of \"" + fileName + "\" could be decoded.");
  TPictureArea joined;
  std::int64_t looked = AV_NOPTS_VALUE;  // the last picture looked at
  int width = 0, height = 0, shiftX = 0, shiftY = 0;
  for (int i = 0; i < kPictures; ++i) {
    if (stopped()) return Fail(kStopped);
    // The middle of each tenth: neither the opening titles' first picture nor the last one.
    const std::int64_t at = end > start ? start + (end - start) * (2 * i + 1) / (2 * kPictures) : start;
    // At the end the last picture decoded is still there: it is looked at, then no more.
    const bool more = PictureAt(at);
    if (!probe_.PictureReady()) break;
    if (probe_.FramePTS() != AV_NOPTS_VALUE && probe_.FramePTS() == looked) {
      if (more) continue;
      break;
    }
    looked = probe_.FramePTS();
    if (!luma_.Take(probe_.PicturePlanes(), probe_.PictureLineSizes(), probe_.FramePixelFormat(),
                    probe_.FrameWidth(), probe_.FrameHeight(), probe_.FrameColorRange()))
      continue;
    // A stream that changes size mid-way: the first size's bars are the ones proposed.
    if (width == 0) {
      width = luma_.Width();
      height = luma_.Height();
      shiftX = luma_.ChromaShiftX();
      shiftY = luma_.ChromaShiftY();
    } else if (luma_.Width() != width || luma_.Height() != height) {
      continue;
    }
    // Pictures black all over (fades) tell nothing.
    if (const TPictureArea area = PictureArea(luma_); !area.Empty()) {
      joined = Joined(joined, area);
      ++bars.PicturesLooked;
    }
    if (!more) break;
  }
  if (stopped()) return Fail(kStopped);
  if (width == 0) return Fail("No picture of \"" + fileName + "\" could be decoded.");

  const bool turned = rotation == 90 || rotation == 270;
  bars.FrameWidth = turned ? height : width;
  bars.FrameHeight = turned ? width : height;
  const TPictureArea whole{0, 0, width, height};
  const TPictureArea kept = joined.Empty() || PictureTooSmall(joined, width, height)
                                ? whole
                                : Aligned(joined, shiftX, shiftY, width, height);
  bars.Found = kept != whole;
  bars.Picture = Turned(kept, width, height, rotation);
  probe_.Close();
  return true;
}

}  // namespace vm
