/*
 * Opens or attaches a demuxer context and answers questions about it: stream counts, the first
 * stream of each kind, the file size, and info records for the file and for each stream. Open
 * allocates the context with an interrupt callback bound to this object, then opens the input and
 * reads stream parameters, each under a fresh deadline from StartBlockingCall. The callback fails
 * a blocking call once that deadline passes or aborted_ is set. RecalculateCounts rebuilds every
 * count after each Open, AttachContext and Close; stream counts are -1 without a context and 0 or
 * more with one. Every message goes to the logger and also becomes lastError_.
 */
#include "media/custom_av_probe.h"

#include <filesystem>
#include <mutex>

#include "common/text_format.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "engine/file_names.h"
#include "engine/picture/stream_picture.h"
#include "media/codec_name.h"
#include "media/info_text.h"

namespace vm {
namespace {

// No single open or read of a local file takes this long; a stalled network or pipe read
// is given up after it.
constexpr std::int64_t kBlockingCallLimitUs = 30 * 1000000LL;

// Stream ticks are rescaled to this microsecond base.
const AVRational kMicroseconds{1, 1000000};

// Gives empty text for a missing dictionary, key or value, so callers need no null checks.
std::string DictValue(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = metadata ? lav::av_dict_get(metadata, key, nullptr, 0) : nullptr;
  return entry && entry->value ? entry->value : "";
}

std::int64_t KnownOrMinusOne(std::int64_t value) {
  // The library's unknown mark becomes -1.
  return value == AV_NOPTS_VALUE ? -1 : value;
}

int ClampToInt(std::int64_t value) {
  // Saturates instead of wrapping: a bit rate of 5,000,000,000 becomes INT32_MAX.
  return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : static_cast<int>(value));
}

// A time base with denominator 0 cannot rescale anything; the stream is repaired in place.
void RepairTimeBase(AVStream& stream) {
  // {1,0} becomes {1,1} and {0,0} becomes {0,1}.
  if (stream.time_base.den == 0) stream.time_base.den = stream.time_base.num != 0 ? stream.time_base.num : 1;
}

// Fills the fields that audio and video info share; the time base is repaired before the two
// rescales that use it.
template <typename TInfo>
void FillCommon(AVStream& stream, TInfo& info) {
  info.Language = DictValue(stream.metadata, "language");
  info.CodecName = DecoderCodecName(*stream.codecpar);
  RepairTimeBase(stream);
  info.StartTime = stream.start_time;
  info.StartTimeUs = stream.start_time == AV_NOPTS_VALUE
                         ? -1
                         : lav::av_rescale_q(stream.start_time, stream.time_base, kMicroseconds);
  info.Duration = stream.duration;
  // An unknown duration keeps the raw AV_NOPTS_VALUE in Duration and -1 in DurationUs; a known one
  // such as 900000 at 1/90000 gives 10,000,000 µs.
  info.DurationUs = stream.duration == AV_NOPTS_VALUE
                        ? -1
                        : lav::av_rescale_q(stream.duration, stream.time_base, kMicroseconds);
  info.BitRate = ClampToInt(stream.codecpar->bit_rate);
}

}  // namespace

void TCustomAVProbe::InputClose::operator()(AVFormatContext* context) const {
  // Closing the input closes the stream decoders that reading the stream parameters opened.
  std::lock_guard<std::mutex> codecLock(CodecLock());
  lav::avformat_close_input(&context);
}

TCustomAVProbe::TCustomAVProbe() = default;

TCustomAVProbe::~TCustomAVProbe() {
  // Qualified call, so the base's own Close runs.
  TCustomAVProbe::Close();
}

bool TCustomAVProbe::LoadAVLib(const std::string& path) {
  // The loader's failure text lands in lastError_.
  return vm::LoadAVLib(kProbeLibs, path, lastError_);
}

bool TCustomAVProbe::AVLibLoaded() const {
  return TFFmpegLoader::Instance().Loaded(kProbeLibs);
}

void TCustomAVProbe::Message(TLogLevel level, const std::string& text) {
  // Every message replaces lastError_, warnings and debug messages included.
  lastError_ = text;
  TFFLogger::Instance().Log(this, level, text);
}

bool TCustomAVProbe::LibrariesReady() {
  static const struct {
    TLibraryId id;
    const char* text;
  } kChecks[] = {{libAVCodec, "LibAVCodec not loaded."},
                 {libAVFormat, "LibAVFormat not loaded."},
                 {libAVUtil, "LibAVUtil not loaded."},
                 {libSWScale, "LibSwScale not loaded."}};
  // Libraries are checked in this order, and only the first missing one is reported.
  for (const auto& check : kChecks)
    if (!TFFmpegLoader::Instance().Loaded(check.id)) {
      lastError_ = check.text;
      // The logger needs avutil only for the library's own messages; ours always pass.
      TFFLogger::Instance().Log(this, llError, check.text);
      return false;
    }
  return true;
}

int TCustomAVProbe::InterruptCallback(void* opaque) {
  auto* probe = static_cast<TCustomAVProbe*>(opaque);
  // A nonzero return makes the library give up the blocking call; an abort wins over the deadline.
  if (probe->aborted_) return 1;
  const std::int64_t deadline = probe->deadline_;
  // A deadline of 0 sets no limit.
  return deadline != 0 && lav::av_gettime_relative() > deadline ? 1 : 0;
}

void TCustomAVProbe::StartBlockingCall() {
  // Each blocking call gets 30 s from now on the library's relative clock.
  deadline_ = lav::av_gettime_relative() + kBlockingCallLimitUs;
}

bool TCustomAVProbe::Open(const std::string& fileName, const std::string& formatName) {
  // Missing libraries still close whatever was open.
  if (!LibrariesReady()) {
    Close();
    return false;
  }
  Close();
  // An earlier Abort does not carry over to the new file.
  aborted_ = false;
  const AVInputFormat* forced = nullptr;
  // An empty formatName lets the library detect the format.
  if (!formatName.empty()) {
    forced = lav::av_find_input_format(formatName.c_str());
    if (!forced) {
      Store(Format("Unknown input format: %s", formatName.c_str()));
      return false;
    }
  }
  AVFormatContext* context = lav::avformat_alloc_context();
  if (!context) {
    Message(llError, OpenErrorText(fileName, AVERROR(ENOMEM)));
    return false;
  }
  // The callback receives this object as opaque, so the probe must outlive the context; it does,
  // since it owns or releases the context in Close.
  context->interrupt_callback = {&TCustomAVProbe::InterruptCallback, this};
  StartBlockingCall();
  // The library frees the context itself when the open fails.
  const int result = lav::avformat_open_input(&context, LibraryFileName(fileName).c_str(), forced, nullptr);
  if (result < 0) {
    Message(llError, OpenErrorText(fileName, result));
    Close();
    return false;
  }
  // From here the context is owned and is freed through InputClose.
  ownedContext_.reset(context);
  formatContext_ = context;
  ownsContext_ = true;
  int found;
  {
    // Reading stream parameters can open decoders, so it runs under the codec lock and with its
    // own deadline.
    std::lock_guard<std::mutex> codecLock(CodecLock());
    StartBlockingCall();
    found = lav::avformat_find_stream_info(context, nullptr);
  }
  if (found < 0) {
    // On failure the opened input is closed, and the stored text names the file.
    const std::string text = Format("%s: could not find codec parameters", fileName.c_str());
    Close();
    Store(text);
    return false;
  }
  // Virtual call, so a derived probe recounts its own state here too.
  RecalculateCounts();
  // Kept only after a successful open.
  forcedFormat_ = formatName;
  return true;
}

bool TCustomAVProbe::AttachContext(AVFormatContext* context) {
  if (!LibrariesReady()) {
    Close();
    return false;
  }
  Close();
  // An attached context is not owned: ownedContext_ stays empty, so Close never frees it and the
  // derived probe refuses to seek in it.
  formatContext_ = context;
  ownsContext_ = false;
  RecalculateCounts();
  return true;
}

void TCustomAVProbe::Close() {
  forcedFormat_.clear();
  // Frees an owned context through InputClose, under the codec lock.
  ownedContext_.reset();
  formatContext_ = nullptr;
  ownsContext_ = false;
  RecalculateCounts();
}

void TCustomAVProbe::RecalculateCounts() {
  fileSize_ = -1;
  streamCount_ = programCount_ = -1;
  audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = -1;
  firstAudioStream_ = firstVideoStream_ = firstSubtitleStream_ = -1;
  // With no context every count stays -1.
  if (!formatContext_) return;

  const std::int64_t containerSize = formatContext_->pb ? lav::avio_size(formatContext_->pb) : -1;
  // The I/O layer's size is used when it is positive; otherwise the URL, turned back into a file
  // name, is measured on disk.
  if (containerSize > 0) {
    fileSize_ = containerSize;
  } else {
    namespace fs = std::filesystem;
    const fs::path path = FileNameFromLibrary(formatContext_->url ? formatContext_->url : "");
    std::error_code ec;
    // A missing path or a directory keeps the I/O layer's answer (0 or below); a failed size read
    // gives -1.
    if (!path.empty() && fs::exists(path, ec) && !fs::is_directory(path, ec)) {
      const std::uintmax_t size = fs::file_size(path, ec);
      fileSize_ = ec ? -1 : static_cast<std::int64_t>(size);
    } else {
      fileSize_ = containerSize;
    }
  }

  // Counts start at 0 once a context exists.
  streamCount_ = static_cast<int>(formatContext_->nb_streams);
  programCount_ = static_cast<int>(formatContext_->nb_programs);
  audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = 0;
  for (int i = 0; i < streamCount_; ++i) {
    switch (formatContext_->streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        // An audio file's cover picture is not video.
        if (IsAttachedPicture(*formatContext_->streams[i])) break;
        ++videoStreamCount_;
        if (firstVideoStream_ < 0) firstVideoStream_ = i;
        break;
      case AVMEDIA_TYPE_AUDIO:
        ++audioStreamCount_;
        if (firstAudioStream_ < 0) firstAudioStream_ = i;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        ++subtitleStreamCount_;
        if (firstSubtitleStream_ < 0) firstSubtitleStream_ = i;
        break;
      default:
        break;
    }
  }
}

void TCustomAVProbe::GetFileStreamInfo(TFileStreamInfo& info) {
  info = TFileStreamInfo();
  if (!formatContext_) {
    Message(llWarning, "file not loaded.");
    return;
  }
  const AVFormatContext& c = *formatContext_;
  info.StartTime = KnownOrMinusOne(c.start_time);
  // Container start and duration are in microseconds; unknown values become -1.
  info.Duration = KnownOrMinusOne(c.duration);
  // Zero or negative bit rates report 0.
  info.BitRate = c.bit_rate > 0 ? ClampToInt(c.bit_rate) : 0;
  info.TimeStamp = CreationStamp(c);
  const std::string year = DictValue(c.metadata, "year");
  // A non-empty year tag wins over the date tag.
  info.Year = LeadingNumber((year.empty() ? DictValue(c.metadata, "date") : year).c_str());
  info.Track = LeadingNumber(DictValue(c.metadata, "track").c_str());
  info.Title = DictValue(c.metadata, "title");
  // Today's demuxers name the author "artist".
  info.Author = DictValue(c.metadata, "author");
  if (info.Author.empty()) info.Author = DictValue(c.metadata, "artist");
  info.Copyright = DictValue(c.metadata, "copyright");
  info.Comment = DictValue(c.metadata, "comment");
  info.Album = DictValue(c.metadata, "album");
  info.Genre = DictValue(c.metadata, "genre");
}

void TCustomAVProbe::GetAudioStreamInfo(int index, TAudioStreamInfo& info) {
  // info is reset first, so every failure leaves defaults and a message in lastError_.
  info = TAudioStreamInfo();
  if (!formatContext_) {
    Message(llWarning, "file not loaded.");
    return;
  }
  // A negative index picks the first audio stream.
  if (index < 0) {
    index = firstAudioStream_;
    if (index < 0) {
      Message(llError, "no audio stream.");
      return;
    }
  } else if (index >= streamCount_) {
    Message(llError, Format("stream index #%d is invalid.", index));
    return;
  }
  AVStream& stream = *formatContext_->streams[index];
  if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
    Message(llError, Format("stream #%d is not audio stream.", index));
    return;
  }
  FillCommon(stream, info);
  info.Channels = stream.codecpar->ch_layout.nb_channels;
  info.SampleRate = stream.codecpar->sample_rate;
  info.SampleFormat = stream.codecpar->format;
  info.CodecId = stream.codecpar->codec_id;
  info.Profile = stream.codecpar->profile;
}

void TCustomAVProbe::GetVideoStreamInfo(int index, TVideoStreamInfo& info) {
  info = TVideoStreamInfo();
  if (!formatContext_) {
    Message(llWarning, "file not loaded.");
    return;
  }
  if (index < 0) {
    index = firstVideoStream_;
    if (index < 0) {
      Message(llError, "no video stream.");
      return;
    }
  } else if (index >= streamCount_) {
    Message(llError, Format("stream index #%d is invalid.", index));
    return;
  }
  AVStream& stream = *formatContext_->streams[index];
  if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
    Message(llError, Format("stream #%d is not video stream.", index));
    return;
  }
  FillCommon(stream, info);
  const AVCodecParameters& p = *stream.codecpar;
  // What the user sees: a phone's portrait recording is portrait.
  info.Rotation = DisplayRotation(stream);
  // Sizes and sample aspect are those of the upright picture; StoredHeight keeps the codec's own
  // height.
  const TUprightPicture upright = UprightPicture(stream, info.Rotation);
  info.Height = upright.Height;
  info.Width = upright.Width;
  const AVRational sar = upright.SampleAspect;
  info.SampleAspect = sar.num != 0 && sar.den != 0 ? av_q2d(sar) : 0.0;
  // Display aspect is sample aspect × width / height: 720x576 with 64/45 gives about 1.778, and an
  // unknown sample aspect gives 0.
  info.AspectRatio = info.SampleAspect > 0 && upright.Height > 0
                         ? static_cast<float>(info.SampleAspect * upright.Width / upright.Height)
                         : 0.0f;
  info.PixelFormat = p.format;
  info.FrameRateNum = stream.r_frame_rate.num;
  info.FrameRateDen = stream.r_frame_rate.den;
  info.CodecId = p.codec_id;
  info.Profile = p.profile;
  info.Level = p.level;
  info.FieldOrder = p.field_order;
  info.ColorPrimaries = p.color_primaries;
  info.ColorTransfer = p.color_trc;
  info.ColorSpace = p.color_space;
  info.ColorRange = p.color_range;
  info.StoredHeight = p.height;
}

std::string TCustomAVProbe::GetInfoText() {
  if (!formatContext_) {
    Message(llWarning, "file not loaded.");
    return "";
  }
  // The file size from the last recount goes into the text.
  return ProbeInfoText(*formatContext_, fileSize_);
}

}  // namespace vm
