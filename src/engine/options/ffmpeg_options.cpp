/*
 * Reads ffmpeg-style command-line options one name and value at a time and keeps them until a job
 * opens its real files. Dispatch handles the options this program understands itself, writing
 * TOptionState. Any other name goes to GenericSet, which tries scratch codec contexts (one per
 * media kind), a scratch format context and a scratch scaler, then PrivateSet for options of the
 * chosen encoders or of some muxer. GenericSet records only names; CopyCodecOptions and
 * CopyFormatOptions later read the current values back from the scratch contexts onto the real
 * ones, and the Take methods hand out per-file lists and reset them. Reset must run first, since
 * it allocates the scratch contexts; without loaded libraries they stay null and library options
 * are refused.
 */
#include "engine/options/ffmpeg_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

#include "common/program_dir.h"
#include "common/text_format.h"
#include "engine/audio_tracks.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_logger.h"
#include "engine/options/codec_compat.h"

namespace vm {
namespace {

// Media flag of each generic codec context (data and attachment have none).
constexpr int kMediaFlags[kMediaKinds] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0,
                                          AV_OPT_FLAG_SUBTITLE_PARAM, 0};

bool LibrariesLoaded() {
  // Only these four entry points are checked; Reset allocates nothing when any is missing.
  return lav::avcodec_alloc_context3 && lav::avformat_alloc_context && lav::sws_getContext && lav::av_opt_set;
}

[[noreturn]] void Raise(const std::string& message) {
  throw FFmpegException(message);
}

// After trimming, an optional '+' and then an optional '-' are taken, then "0x", "0X" or "$"
// switches to base 16: "$1F" gives 31 and "-0x10" gives -16. The whole rest must be digits of that
// base, or it raises.
std::int64_t ToInt64(const std::string& value) {
  const std::string t = Trim(value);
  std::int64_t v = 0;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (first != last && *first == '+') ++first;
  int base = 10;
  bool negative = false;
  if (first != last && *first == '-') {
    negative = true;
    ++first;
  }
  // More than two characters are needed, so "0x" alone is read in base 10 and fails on the 'x'.
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    base = 16;
    first += 2;
  } else if (first != last && *first == '$') {
    base = 16;
    ++first;
  }
  auto [end, ec] = std::from_chars(first, last, v, base);
  if (first == last || ec != std::errc() || end != last)
    Raise(Format("'%s' is not a valid integer value", value.c_str()));
  return negative ? -v : v;
}

int ToInt(const std::string& value) {
  const std::int64_t v = ToInt64(value);
  // Same parse, then anything outside the 32-bit int range raises with the same message.
  if (v < INT32_MIN || v > INT32_MAX) Raise(Format("'%s' is not a valid integer value", value.c_str()));
  return static_cast<int>(v);
}

double ToFloat(const std::string& value) {
  const std::string t = Trim(value);
  double v = 0;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (first != last && *first == '+') ++first;
  // from_chars ignores the locale, so the decimal point is always '.'; it takes a leading '-'
  // itself, while a '+' had to be skipped by hand.
  auto [end, ec] = std::from_chars(first, last, v);
  if (first == last || ec != std::errc() || end != last)
    Raise(Format("'%s' is not a valid floating point value", value.c_str()));
  return v;
}

bool Flag(const std::string& value) {
  // Only the exact text "0" is false; an empty value or any other text is true.
  return value != "0";
}

// The 4 characters read as a little-endian number.
std::uint32_t Tag(const std::string& value, const char* message) {
  // Exactly four characters, or the given message is raised; "XVID" packs with 'X' in the lowest
  // byte.
  if (value.size() != 4) Raise(message);
  return std::uint32_t(std::uint8_t(value[0])) | std::uint32_t(std::uint8_t(value[1])) << 8 |
         std::uint32_t(std::uint8_t(value[2])) << 16 | std::uint32_t(std::uint8_t(value[3])) << 24;
}

std::int64_t ParseTime(const std::string& option, const std::string& value, bool duration) {
  std::int64_t t = 0;
  // av_parse_time gives microseconds; duration selects the duration syntax ("90", "00:01:30.5")
  // over the date syntax.
  if (lav::av_parse_time(&t, value.c_str(), duration ? 1 : 0) < 0)
    Raise(Format("Invalid %s specification for %s: %s", duration ? "duration" : "date", option.c_str(),
                 value.c_str()));
  return t;
}

TMatrix ParseMatrix(const std::string& value) {
  TMatrix m{};
  const char* p = value.c_str();
  // Reads exactly 64 comma-separated coefficients with atoi, each cut to 16 bits. Text that is not
  // a number reads as 0. Fewer than 64 raises, naming the index of the last one read, and anything
  // after the 64th is ignored.
  for (int i = 0;; ++i) {
    m[i] = static_cast<std::uint16_t>(std::atoi(p));
    if (i == 63) break;
    p = std::strchr(p, ',');
    if (!p) Raise(Format("Syntax error in matrix \"%s\" at coeff %d", value.c_str(), i));
    ++p;
  }
  return m;
}

// Lines of a preset or option text: trimmed, every line break a line feed.
std::vector<std::string> TextLines(const std::string& text) {
  // The whole text is trimmed first, so blank lines at either end vanish; the result always has at
  // least one entry, possibly empty.
  std::string t = Trim(text);
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r' || t[i] == '\n') {
      // A CRLF pair counts as one break, so no empty line appears between its two characters.
      if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += t[i];
    }
  }
  lines.push_back(line);
  return lines;
}

// "S:scale" and "F.S:SF.SS" are read like the C library's integer scan: a number, then any
// one separating character.
long ScanLong(const char*& p) {
  char* end = nullptr;
  // Base 0: "0x10" reads as 16 and "010" as 8. With no digits, 0 is returned and p stays put, so
  // the caller's separator skip then eats that character.
  long v = std::strtol(p, &end, 0);
  p = end;
  return v;
}

int RoundedRate(AVRational rate) {
  // Frames per 1000 seconds, rounded: 30000/1001 gives 29970, 24000/1001 gives 23976 and 25/1
  // gives 25000. The caller must rule out den == 0.
  return static_cast<int>(std::lround(double(rate.num) * 1000.0 / double(rate.den)));
}

}  // namespace

TMediaKind MediaKindOf(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_AUDIO:
      return mkAudio;
    case AVMEDIA_TYPE_DATA:
      return mkData;
    case AVMEDIA_TYPE_SUBTITLE:
      return mkSubtitle;
    case AVMEDIA_TYPE_ATTACHMENT:
      return mkAttachment;
    default:
      // Video and every type not listed here map to mkVideo.
      return mkVideo;
  }
}

TOptionState::TOptionState() {
  // Every stream's timestamp scale starts at 1.0, the value that changes nothing.
  for (double& s : InputTsScale) s = 1.0;
}

void TCodecContextDeleter::operator()(AVCodecContext* c) const {
  // Each deleter does nothing on null or when the free function is not loaded.
  if (c && lav::avcodec_free_context) lav::avcodec_free_context(&c);
}
void TFormatContextDeleter::operator()(AVFormatContext* c) const {
  if (c && lav::avformat_free_context) lav::avformat_free_context(c);
}
void TSwsContextDeleter::operator()(SwsContext* c) const {
  if (c && lav::sws_freeContext) lav::sws_freeContext(c);
}

std::array<int, 3> PadColorYUV(int rgb) {
  const int r = rgb & 0xFF;
  const int g = (rgb >> 8) & 0xFF;
  const int b = (rgb >> 16) & 0xFF;
  // Red sits in the low byte. The weights are fixed-point over 1024 (307/1024 is about 0.30 for
  // red in Y), rounded before the shift, with 128 added to both chroma values. For white 0xFFFFFF,
  // Y = (1026*255 + 512) >> 10 = 255, and both chroma sums are -255 + 511 = 256, which shifts to
  // 0, giving (255, 128, 128).
  return {(307 * r + 602 * g + 117 * b + 512) >> 10, ((-173 * r - 340 * g + 512 * b + 511) >> 10) + 128,
          ((512 * r - 429 * g - 84 * b + 511) >> 10) + 128};
}

TFFmpegOptions::TFFmpegOptions(TFFBaseComponent* sender) : sender_(sender) {}

TFFmpegOptions::~TFFmpegOptions() = default;

void TFFmpegOptions::Reset() {
  // State and every recorded name go first, then the old contexts are freed before new ones are
  // made.
  state_ = TOptionState();
  setNames_.clear();
  for (auto& list : privateOptions_) list.clear();
  formatPrivateOptions_.clear();
  for (auto& c : codecContexts_) c.reset();
  formatContext_.reset();
  scalerContext_.reset();
  if (!LibrariesLoaded()) return;
  // Contexts made without a codec hold only the generic options; GenericSet writes into them and
  // the Copy methods read them back.
  for (auto& c : codecContexts_) c.reset(lav::avcodec_alloc_context3(nullptr));
  formatContext_.reset(lav::avformat_alloc_context());
  // A 16x16 scaler built with the default SwsFlags, used only to hold scaler options such as
  // sws_flags for ScalerFlags.
  scalerContext_.reset(lav::sws_getContext(16, 16, AVPixelFormat(0), 16, 16, AVPixelFormat(0),
                                           state_.SwsFlags, nullptr, nullptr, nullptr));
}

void TFFmpegOptions::LogLine(int level, const std::string& text) const {
  TFFLogger::Instance().Log(sender_, TLogLevel(level), text);
}

void TFFmpegOptions::SetOption(const std::string& name, const std::string& value) {
  Dispatch(name, value);
}

void TFFmpegOptions::SetCodecName(TMediaKind kind, const std::string& value) {
  // Data and attachment kinds fall to the subtitle fields.
  std::string* name = kind == mkVideo   ? &state_.VideoCodecName
                      : kind == mkAudio ? &state_.AudioCodecName
                                        : &state_.SubtitleCodecName;
  bool* copy = kind == mkVideo   ? &state_.VideoStreamCopy
               : kind == mkAudio ? &state_.AudioStreamCopy
                                 : &state_.SubtitleStreamCopy;
  name->clear();
  // "copy" turns on stream copy and leaves the codec name empty.
  if (value == "copy") {
    *copy = true;
    return;
  }
  *name = CurrentCodecName(value);
  // A replacement that needs its own tag (mpeg4 standing in for xvid) gets it unless one is set.
  const TCodecName current = CurrentCodec(value);
  // The warning and the tag apply only when the stored name is CurrentCodec's pick, not when the
  // requested name was kept because the libraries have it.
  if (current.Substitute && current.Name == *name)
    LogLine(llWarning, Format("Encoder '%s' is not available here; using '%s' instead", value.c_str(),
                              current.Name.c_str()));
  // Only video takes the tag, and only when no -vtag came earlier; a later -vtag still replaces
  // it.
  if (kind == mkVideo && current.Name == *name && current.Tag && state_.VideoCodecTag == 0)
    state_.VideoCodecTag = current.Tag;
}

// Names are compared exactly and each recognised branch returns, so the first match handles the
// option. A name listed nowhere falls through to GenericSet at the end.
void TFFmpegOptions::Dispatch(const std::string& name, const std::string& value) {
  TOptionState& s = state_;
  static const char* const kIgnored[] = {"L",         "h",       "version", "formats", "codecs",   "bsfs",
                                         "protocols", "filters", "i",       "y",       "benchmark"};
  // Checked before everything else: these are accepted and logged but change nothing.
  for (const char* ignored : kIgnored) {
    if (name == ignored) {
      LogLine(llInfo, "Do nothing: option - " + name);
      return;
    }
  }
  if (name == "timelimit") {
    LogLine(llWarning, "Warning: -timelimit not implemented on Windows");
    return;
  }
  if (name == "threads") Raise("TODO: option - " + name);

  // General and file options.
  if (name == "loglevel") {
    if (!TFFLogger::Instance().SetLogLevelByName(value))
      LogLine(llWarning, Format("Invalid loglevel \"%s\"", value.c_str()));
    return;
  }
  if (name == "f") {
    s.ForcedFormatName = value;
    // pgmyuv is taken as image2 with a compatibility flag set.
    if (value == "pgmyuv") {
      s.ForcedFormatName = "image2";
      s.PgmyuvCompat = true;
      LogLine(llInfo, "pgmyuv format is deprecated, use image2");
    }
    return;
  }
  if (name == "map") {
    // "F.S:SF.SS" with any one character between numbers: "0.1:0.0" maps file 0 stream 1, synced
    // to file 0 stream 0, while "0:1" with no sync part syncs the stream to itself.
    TStreamMap m;
    const char* p = value.c_str();
    m.FileIndex = int(ScanLong(p));
    if (*p) ++p;
    m.StreamIndex = int(ScanLong(p));
    if (*p) {
      ++p;
      m.SyncFileIndex = int(ScanLong(p));
      if (*p) ++p;
      m.SyncStreamIndex = int(ScanLong(p));
    } else {
      m.SyncFileIndex = m.FileIndex;
      m.SyncStreamIndex = m.StreamIndex;
    }
    s.StreamMaps.push_back(m);
    return;
  }
  if (name == "map_meta_data") {
    TMetaDataMap m;
    const char* p = value.c_str();
    // "out:in" with any separator: "1:0" gives OutFile 1 and InFile 0.
    m.OutFile = int(ScanLong(p));
    if (*p) ++p;
    m.InFile = int(ScanLong(p));
    s.MetaDataMaps.push_back(m);
    return;
  }
  if (name == "t") {
    // Microseconds; also passed to the host's SetTotalDuration when a host is attached.
    s.RecordingTime = ParseTime(name, value, true);
    if (host_) host_->SetTotalDuration(s.RecordingTime);
    return;
  }
  if (name == "fs") {
    s.LimitFilesize = ToInt64(value);
    return;
  }
  if (name == "ss") {
    s.StartTime = ParseTime(name, value, true);
    return;
  }
  if (name == "itsoffset") {
    s.InputTsOffset = ParseTime(name, value, true);
    return;
  }
  if (name == "itsscale") {
    const char* p = value.c_str();
    // "stream:scale", e.g. "0:1.001". The index is checked against kMaxStreams only after parsing,
    // and a bad one raises without storing anything.
    const long stream = ScanLong(p);
    if (*p) ++p;
    const double scale = LeadingDecimal(p);
    if (stream < 0 || stream >= kMaxStreams) Raise(Format("stream index over MAX_STREAMS(%d)", kMaxStreams));
    s.InputTsScale[stream] = scale;
    return;
  }
  if (name == "timestamp") {
    // av_parse_time gives microseconds; dividing by 1,000,000 and rounding stores whole seconds.
    s.RecordingTimestamp = std::llround(double(ParseTime(name, value, false)) / 1000000.0);
    return;
  }
  if (name == "metadata") {
    const std::size_t eq = value.find('=');
    // Split at the first '=', so the value may itself contain '='.
    if (eq == std::string::npos) Raise("Missing =");
    s.Metadata.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    return;
  }
  if (name == "dframes") {
    s.MaxFrames[mkData] = ToInt(value);
    return;
  }
  if (name == "dump") {
    s.DoPktDump = Flag(value);
    return;
  }
  if (name == "hex") {
    s.DoHexDump = Flag(value);
    return;
  }
  if (name == "re") {
    s.RateEmu = Flag(value);
    return;
  }
  if (name == "loop_input") {
    s.LoopInput = Flag(value);
    return;
  }
  if (name == "loop_output") {
    s.LoopOutput = ToInt(value);
    return;
  }
  if (name == "v") {
    s.Verbose = ToInt(value);
    return;
  }
  if (name == "target") {
    std::string type = value;
    std::string norm = "auto";
    for (const char* prefix : {"pal-", "ntsc-", "film-"}) {
      const std::string pre = prefix;
      if (value.compare(0, pre.size(), pre) == 0) {
        norm = pre.substr(0, pre.size() - 1);
        type = value.substr(pre.size());
        break;
      }
    }
    SetTarget(type, norm, "ntsc");
    return;
  }
  if (name == "vsync") {
    s.VideoSyncMethod = ToInt(value);
    return;
  }
  if (name == "async") {
    s.AudioSyncMethod = ToInt(value);
    return;
  }
  if (name == "adrift_threshold") {
    s.AudioDriftThreshold = float(ToFloat(value));
    return;
  }
  if (name == "vglobal") {
    s.VideoGlobalHeader = ToInt(value);
    return;
  }
  if (name == "copyts") {
    s.CopyTs = true;
    return;
  }
  if (name == "shortest") {
    s.OptShortest = Flag(value);
    return;
  }
  if (name == "dts_delta_threshold") {
    s.DtsDeltaThreshold = float(ToFloat(value));
    return;
  }
  if (name == "programid") {
    s.OptProgramID = ToInt(value);
    return;
  }
  if (name == "xerror") {
    s.ExitOnError = true;
    return;
  }
  if (name == "copyinkf") {
    s.CopyInitialNonKeyframes = ToInt(value);
    return;
  }

  // Video options.
  if (name == "b" || name == "vb" || name == "ab") {
    // The warning reads "b" back from the kind's context after the set, so "-ab 64" (64 bits/s)
    // warns while "-ab 64000" does not; nothing is logged when the set fails.
    if (GenericSet(name, value)) {
      AVCodecContext* ctx = codecContexts_[name[0] == 'a' ? mkAudio : mkVideo].get();
      std::int64_t bitrate = 0;
      if (ctx && lav::av_opt_get_int(ctx, "b", 0, &bitrate) >= 0 && bitrate < 1000)
        LogLine(llWarning,
                "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
    }
    return;
  }
  if (name == "vframes") {
    s.MaxFrames[mkVideo] = ToInt(value);
    return;
  }
  if (name == "r") {
    AVRational rate{0, 0};
    // A plain decimal is read here, with its point whatever the locale; the library would
    // read it through the C library's locale.
    double fps = 0;
    if (TextToFloat(value, fps) && fps > 0) {
      // 23.976, 29.97 and 59.94 stand for the NTSC rates n*1000/1001.
      const double ntsc = std::round(fps * 1.001);
      // 29.97: round(29.97*1.001) = 30 and 30*1000/1001 = 29.97003, within 0.0006 yet more than
      // 0.01 below 30, so the rate is 30000/1001. An exact 30 or 25 fails the closeness test and
      // goes to av_d2q with denominators up to 1001000, giving 30/1 and 25/1.
      rate = std::abs(ntsc * 1000 / 1001 - fps) < 0.0006 && std::abs(ntsc - fps) > 0.01
                 ? AVRational{static_cast<int>(ntsc) * 1000, 1001}
                 : lav::av_d2q(fps, 1001000);
    } else if (lav::av_parse_video_rate(&rate, value.c_str()) < 0)
      Raise("Incorrect frame rate");
    s.FrameRate = rate;
    s.FrameRateGiven = true;
    return;
  }
  if (name == "s") {
    int w = 0, h = 0;
    // A size such as "640x480", or a size name the library knows such as "vga".
    if (lav::av_parse_video_size(&w, &h, value.c_str()) < 0) Raise("Incorrect frame size");
    s.FrameWidth = w;
    s.FrameHeight = h;
    return;
  }
  if (name == "aspect") {
    double ratio = 0.0;
    // "16:9" gives 1.777 and a bare "1.333" is used as is; a zero or unreadable height leaves the
    // ratio at 0, which raises.
    const std::size_t colon = value.find(':');
    if (colon != std::string::npos) {
      const double w = LeadingDecimal(value);
      const double h = LeadingDecimal(std::string_view(value).substr(colon + 1));
      ratio = h > 0 ? w / h : 0.0;
    } else {
      ratio = LeadingDecimal(value);
    }
    if (ratio == 0.0) Raise("Incorrect aspect ratio specification.");
    s.FrameAspectRatio = ratio;
    return;
  }
  if (name == "pix_fmt") {
    // "list" logs the line made for AV_PIX_FMT_NONE first, then one line per format that has a
    // descriptor, and sets nothing.
    if (value == "list") {
      char line[256];
      LogLine(llInfo, lav::av_get_pix_fmt_string(line, sizeof line, AV_PIX_FMT_NONE));
      for (int f = 0; f < AV_PIX_FMT_NB; ++f)
        if (lav::av_pix_fmt_desc_get(AVPixelFormat(f)))
          LogLine(llInfo, lav::av_get_pix_fmt_string(line, sizeof line, AVPixelFormat(f)));
      return;
    }
    const AVPixelFormat f = lav::av_get_pix_fmt(value.c_str());
    if (f == AV_PIX_FMT_NONE) Raise(Format("Unknown pixel format requested: %s", value.c_str()));
    s.FramePixFmt = f;
    return;
  }
  if (name == "croptop" || name == "cropbottom" || name == "cropleft" || name == "cropright") {
    const int band = ToInt(value);
    // Negative bands are ignored. Each crop is checked against the frame size as it stands now and
    // then shrinks it, so -s must come first and crops add up: with width 640, cropleft 16 leaves
    // 624, and a following cropright 624 raises.
    if (band < 0) return;
    const bool vertical = name == "croptop" || name == "cropbottom";
    int& size = vertical ? s.FrameHeight : s.FrameWidth;
    // A band of 0 crops nothing, also on an input without a picture.
    if (band > 0 && band >= size)
      Raise(vertical ? "Vertical crop dimensions are outside the range of the original image.\n"
                       "Remember to crop first and scale second."
                     : "Horizontal crop dimensions are outside the range of the original image.\n"
                       "Remember to crop first and scale second.");
    (name == "croptop"      ? s.FrameTopBand
     : name == "cropbottom" ? s.FrameBottomBand
     : name == "cropleft"   ? s.FrameLeftBand
                            : s.FrameRightBand) = band;
    // Shrinking here is what lets later crops and the output size see the cropped frame.
    size -= band;
    return;
  }
  if (name == "padtop" || name == "padbottom" || name == "padleft" || name == "padright") {
    const int pad = ToInt(value);
    // Negative pads are ignored; unlike crops, pads leave the frame size as it is.
    if (pad < 0) return;
    (name == "padtop"      ? s.FramePadTop
     : name == "padbottom" ? s.FramePadBottom
     : name == "padleft"   ? s.FramePadLeft
                           : s.FramePadRight) = pad;
    return;
  }
  if (name == "padcolor") {
    // Read by ToInt, so "0xFF" or "$0000FF" is pure red, since red is the low byte; the colour is
    // stored as Y, U, V.
    const auto yuv = PadColorYUV(ToInt(value));
    for (int i = 0; i < 3; ++i) s.PadColor[i] = yuv[i];
    return;
  }
  if (name == "intra") {
    s.IntraOnly = Flag(value);
    return;
  }
  if (name == "vn") {
    s.VideoDisable = Flag(value);
    return;
  }
  if (name == "vdt") {
    s.VideoDiscard = ToInt(value);
    return;
  }
  if (name == "qscale") {
    const double q = ToFloat(value);
    if (q <= 0.0 || q > 255) Raise("qscale must be > 0.0 and <= 255");
    s.VideoQScale = float(q);
    return;
  }
  if (name == "rc_override") {
    s.VideoRcOverrideString = value;
    return;
  }
  if (name == "vcodec" || name == "acodec" || name == "scodec") {
    // The kind comes from the first letter of the option name.
    SetCodecName(name[0] == 'v' ? mkVideo : name[0] == 'a' ? mkAudio : mkSubtitle, value);
    return;
  }
  if (name == "me_threshold") {
    s.MeThreshold = ToInt(value);
    return;
  }
  if (name == "sameq") {
    s.SameQuality = Flag(value);
    return;
  }
  if (name == "pass") {
    const int pass = ToInt(value);
    if (pass != 1 && pass != 2) Raise("pass number can be only 1 or 2");
    s.DoPass = pass;
    return;
  }
  if (name == "passlogfile") {
    s.PassLogFileName = value;
    return;
  }
  if (name == "deinterlace") {
    s.DoDeinterlace = Flag(value);
    return;
  }
  if (name == "keep_hdr") {
    s.KeepHdr = Flag(value);
    return;
  }
  if (name == "psnr") {
    s.DoPSNR = Flag(value);
    return;
  }
  if (name == "vstats") {
    // The value is ignored: the log goes to the program directory, named after the local time as
    // hours, minutes and seconds, e.g. vstats_143005.log.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    s.VStatsFilename =
        ProgramDir() + Format("vstats_%02d%02d%02d.log", local.tm_hour, local.tm_min, local.tm_sec);
    return;
  }
  if (name == "vstats_file") {
    s.VStatsFilename = value;
    return;
  }
  if (name == "vhook") {
    // Words are split on '|' when the value has one, else on spaces, so "a|b c" gives the two
    // words "a" and "b c". Empty words are skipped, and at most 254 are kept.
    const char separator = value.find('|') != std::string::npos ? '|' : ' ';
    std::vector<std::string> words;
    std::string word;
    // Appending one separator flushes the last word.
    for (char c : value + separator) {
      if (c == separator) {
        if (!word.empty() && words.size() < 254) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    // Needs an attached host that returns 0 for the hook; without a host it raises.
    if (!host_ || host_->AddVideoHook(words) != 0) Raise("Failed to add video hook function: " + value);
    s.VideoHook = true;
    return;
  }
  if (name == "vfilters") {
    s.VFilters = value;
    return;
  }
  if (name == "intra_matrix") {
    s.IntraMatrix = ParseMatrix(value);
    return;
  }
  if (name == "inter_matrix") {
    s.InterMatrix = ParseMatrix(value);
    return;
  }
  if (name == "top") {
    s.TopFieldFirst = ToInt(value);
    return;
  }
  if (name == "dc") {
    s.IntraDcPrecision = ToInt(value);
    return;
  }
  if (name == "vtag") {
    s.VideoCodecTag = Tag(value, "video tag parameter must be 4 chars");
    return;
  }
  if (name == "newvideo" || name == "newaudio" || name == "newsubtitle") {
    const AVMediaType kind = name == "newvideo"   ? AVMEDIA_TYPE_VIDEO
                             : name == "newaudio" ? AVMEDIA_TYPE_AUDIO
                                                  : AVMEDIA_TYPE_SUBTITLE;
    // The new stream goes onto the last output file the host knows; with no host or no output it
    // raises.
    if (!host_ || !host_->AddStreamToLastOutput(kind)) Raise("At least one output file must be specified");
    return;
  }
  if (name == "vlang") {
    s.VideoLanguage = value;
    return;
  }
  if (name == "qphist") {
    s.QpHist = Flag(value);
    return;
  }
  if (name == "force_fps") {
    s.ForceFps = Flag(value);
    return;
  }

  // Audio options.
  if (name == "aframes") {
    s.MaxFrames[mkAudio] = ToInt(value);
    return;
  }
  if (name == "aq") {
    s.AudioQScale = float(ToFloat(value));
    return;
  }
  if (name == "ar") {
    const int rate = ToInt(value);
    // Zero or negative sample rates and channel counts are ignored, keeping the earlier value.
    if (rate > 0) s.AudioSampleRate = rate;
    return;
  }
  if (name == "ac") {
    const int channels = ToInt(value);
    if (channels > 0) s.AudioChannels = channels;
    return;
  }
  if (name == "an") {
    s.AudioDisable = Flag(value);
    return;
  }
  if (name == "atag") {
    s.AudioCodecTag = Tag(value, "audio tag parameter must be 4 chars");
    return;
  }
  if (name == "vol") {
    s.AudioVolume = ToInt(value);
    return;
  }
  if (name == "atrack") {
    // "all" selects kAllAudioTracks; a negative index is clamped to 0.
    s.AudioTrack = value == "all" ? kAllAudioTracks : std::max(0, ToInt(value));
    return;
  }
  if (name == "alang") {
    s.AudioLanguage = value;
    return;
  }
  if (name == "sample_fmt") {
    // "list" logs one line per sample format up to AV_SAMPLE_FMT_NB, after the line for
    // AV_SAMPLE_FMT_NONE, and sets nothing.
    if (value == "list") {
      char line[128];
      LogLine(llInfo, lav::av_get_sample_fmt_string(line, sizeof line, AV_SAMPLE_FMT_NONE));
      for (int f = 0; f < AV_SAMPLE_FMT_NB; ++f)
        LogLine(llInfo, lav::av_get_sample_fmt_string(line, sizeof line, AVSampleFormat(f)));
      return;
    }
    s.AudioSampleFmt = lav::av_get_sample_fmt(value.c_str());
    return;
  }

  // Subtitle and other options.
  if (name == "sn") {
    s.SubtitleDisable = Flag(value);
    return;
  }
  if (name == "slang") {
    s.SubtitleLanguage = value;
    return;
  }
  if (name == "stag") {
    s.SubtitleCodecTag = Tag(value, "subtitle tag parameter must be 4 chars");
    return;
  }
  if (name == "vc") {
    s.VideoChannel = ToInt(value);
    return;
  }
  if (name == "tvstd") {
    s.VideoStandard = value;
    return;
  }
  if (name == "isync") {
    s.InputSync = Flag(value);
    return;
  }
  if (name == "muxdelay") {
    s.MuxMaxDelay = float(ToFloat(value));
    return;
  }
  if (name == "muxpreload") {
    s.MuxPreload = float(ToFloat(value));
    return;
  }
  if (name == "absf" || name == "vbsf" || name == "sbsf") {
    const std::size_t eq = value.find('=');
    // Only the filter name is kept: the text before the first '=', or the whole value when it has
    // none. A value starting with '=' is ignored, and an unknown filter raises.
    if (eq == 0) return;
    const std::string filter = Trim(value.substr(0, eq));
    if (!lav::av_bsf_get_by_name(filter.c_str()))
      Raise(Format("Unknown bitstream filter %s", Trim(value).c_str()));
    (name[0] == 'v'   ? s.VideoBitstreamFilters
     : name[0] == 'a' ? s.AudioBitstreamFilters
                      : s.SubtitleBitstreamFilters)
        .push_back(filter);
    return;
  }
  if (name == "apre" || name == "vpre" || name == "spre" || name == "fpre") {
    ApplyPreset(name, value);
    return;
  }
  // Every other name is tried as a library option.
  GenericSet(name, value);
}

bool TFFmpegOptions::GenericSet(const std::string& name, const std::string& value) {
  const std::string n = Trim(name);
  const std::string v = Trim(value);
  // Blank names or values are refused, as is everything until Reset has allocated the scratch
  // contexts.
  if (n.empty() || v.empty() || !codecContexts_[mkVideo]) return false;
  bool found = false;
  int ret = 0;
  std::string setName = n;
  // The option goes to every per-kind context whose option carries that kind's media flag, so one
  // name may land on several contexts; the loop stops after the first failed set.
  for (int k = 0; k < kMediaKinds && ret >= 0; ++k) {
    AVCodecContext* ctx = codecContexts_[k].get();
    if (!lav::av_opt_find(ctx, n.c_str(), nullptr, kMediaFlags[k], 0)) continue;
    found = true;
    ret = lav::av_opt_set(ctx, n.c_str(), v.c_str(), 0);
  }
  // The format context, then the scaler, are tried only when no codec context had the name.
  if (!found && lav::av_opt_find(formatContext_.get(), n.c_str(), nullptr, 0, 0)) {
    found = true;
    ret = lav::av_opt_set(formatContext_.get(), n.c_str(), v.c_str(), 0);
  }
  if (!found && scalerContext_ && lav::av_opt_find(scalerContext_.get(), n.c_str(), nullptr, 0, 0)) {
    found = true;
    ret = lav::av_opt_set(scalerContext_.get(), n.c_str(), v.c_str(), 0);
  }
  // Last generic try, and here the stripped name is looked up without the media-flag filter.
  if (!found && (n[0] == 'a' || n[0] == 'v' || n[0] == 's') && n.size() > 1) {
    // "ab", "vb" …: the option without its kind letter on that kind's context.
    AVCodecContext* ctx = codecContexts_[n[0] == 'v' ? mkVideo : n[0] == 'a' ? mkAudio : mkSubtitle].get();
    setName = n.substr(1);
    if (lav::av_opt_find(ctx, setName.c_str(), nullptr, 0, 0)) {
      found = true;
      ret = lav::av_opt_set(ctx, setName.c_str(), v.c_str(), 0);
    }
  }
  // Today many settings are the encoders' or muxers' own ("crf", "muxrate").
  if (!found) return PrivateSet(n, v);
  // A failed set is logged through the library and returns false without recording the name, even
  // if it had already been set on another context.
  if (ret < 0) {
    lav::av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", v.c_str(), n.c_str());
    return false;
  }
  // The name as today's contexts know it, so that it can be copied onto the real ones.
  setNames_.push_back(setName);
  // Turning on the library's debug option on the video or format context also raises this
  // program's log level to debug.
  if (codecContexts_[mkVideo]->debug || formatContext_->debug) TFFLogger::Instance().SetLogLevel(llDebug);
  return true;
}

// Accepts the pair only if the named encoder has a private option of that name and a fresh context
// of that encoder takes the value. The pair is then queued for kind and applied by
// CopyCodecOptions, and the scratch context is freed on return.
bool TFFmpegOptions::SetPrivateOption(TMediaKind kind, const std::string& encoderName,
                                      const std::string& name, const std::string& value) {
  if (encoderName.empty() || !lav::avcodec_find_encoder_by_name) return false;
  const AVCodec* codec = lav::avcodec_find_encoder_by_name(encoderName.c_str());
  if (!codec || !codec->priv_class) return false;
  const AVClass* privClass = codec->priv_class;
  // AV_OPT_SEARCH_FAKE_OBJ searches the class itself, so no context is needed just to see whether
  // the option exists.
  if (!lav::av_opt_find2(&privClass, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ, nullptr)) return false;
  // Try the value on a fresh context of that encoder, so a bad one is refused now.
  TCodecContextPtr scratch(lav::avcodec_alloc_context3(codec));
  if (!scratch || !scratch->priv_data) return false;
  if (lav::av_opt_set(scratch->priv_data, name.c_str(), value.c_str(), 0) < 0) {
    lav::av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(),
                name.c_str());
    return false;
  }
  // Kept in order; when a name repeats, CopyCodecOptions sets each in turn and the last wins.
  privateOptions_[kind].emplace_back(name, value);
  return true;
}

bool TFFmpegOptions::PrivateSet(const std::string& name, const std::string& value) {
  const std::string n = Trim(name);
  const std::string v = Trim(value);
  if (n.empty() || v.empty()) return false;
  // Options of the chosen encoders themselves ("crf", "preset" …).
  if (SetPrivateOption(mkVideo, state_.VideoCodecName, n, v)) return true;
  if (SetPrivateOption(mkAudio, state_.AudioCodecName, n, v)) return true;
  if (SetPrivateOption(mkSubtitle, state_.SubtitleCodecName, n, v)) return true;
  // Options of a container's own ("muxrate" of the MPEG muxers): kept for the output whose
  // muxer has them.
  if (!lav::av_muxer_iterate) return false;
  void* it = nullptr;
  // Accepted if any muxer has the option; CopyFormatOptions later applies it only to outputs whose
  // muxer does.
  while (const AVOutputFormat* f = lav::av_muxer_iterate(&it)) {
    if (!f->priv_class) continue;
    const AVClass* privClass = f->priv_class;
    if (lav::av_opt_find2(&privClass, n.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ, nullptr)) {
      formatPrivateOptions_.emplace_back(n, v);
      return true;
    }
  }
  return false;
}

// Runs one preset line. An untranslated setting goes to GenericSet as given, and if it reaches
// PrivateSet it is matched against the chosen encoders, not against codecName. Translated private
// settings go to the resolved encoder under kind, and translated generic ones go to GenericSet.
// The first failure stops the rest, leaving earlier ones applied; a translation into no settings
// succeeds.
bool TFFmpegOptions::ApplySetting(TMediaKind kind, const std::string& codecName, const std::string& name,
                                  const std::string& value) {
  std::vector<TCodecSetting> today;
  if (!TranslatePresetSetting(codecName, name, value, today)) return GenericSet(name, value);
  for (const TCodecSetting& setting : today) {
    const bool ok = setting.Private
                        ? SetPrivateOption(kind, CurrentCodecName(codecName), setting.Name, setting.Value)
                        : GenericSet(setting.Name, setting.Value);
    if (!ok) return false;
  }
  return true;
}

void TFFmpegOptions::ApplyPreset(const std::string& optionName, const std::string& value) {
  // Kind comes from the first letter, so both "vpre" and "fpre" map to video.
  const TMediaKind kind = optionName[0] == 'a' ? mkAudio : optionName[0] == 's' ? mkSubtitle : mkVideo;
  const std::string& codecName = kind == mkVideo   ? state_.VideoCodecName
                                 : kind == mkAudio ? state_.AudioCodecName
                                                   : state_.SubtitleCodecName;
  std::string text;
  std::string presetName = value;
  const TBuiltinPreset* builtin = nullptr;
  // fpre always names a file. The others first try a built-in preset by the value, then by
  // "codec-value": -vpre slow with libx264 chosen looks up "libx264-slow".
  if (optionName != "fpre") {
    builtin = FindBuiltinPreset(value);
    if (!builtin && !codecName.empty()) builtin = FindBuiltinPreset(codecName + "-" + value);
  }
  if (builtin) {
    text = builtin->Text;
    presetName = builtin->Name;
  } else {
    if (!FileExists(value)) Raise(Format("Preset \"%s\" not found", value.c_str()));
    std::ifstream file(value, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    // A file that exists but cannot be read also raises "not found".
    if (!file) Raise(Format("Preset \"%s\" not found", value.c_str()));
    text = content.str();
  }
  // The encoder the settings are for: the one a built-in preset is named after, else the
  // kind's codec.
  std::string encoder = codecName;
  // "libx264-slow" gives "libx264"; a name without '-' is used whole.
  if (builtin) encoder = presetName.substr(0, presetName.find('-'));
  for (const std::string& raw : TextLines(text)) {
    const std::string line = Trim(raw);
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    const std::string key = eq == std::string::npos ? line : Trim(line.substr(0, eq));
    const std::string arg = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
    // A line without '=' has an empty argument and raises, as does one with an empty key.
    if (key.empty() || arg.empty()) Raise(Format("%s: Invalid syntax: \"%s\"", value.c_str(), line.c_str()));
    // Codec lines choose encoders instead of being set as options; for this preset's kind they
    // also change which encoder later lines are translated for.
    if (SameText(key, "acodec") || SameText(key, "vcodec") || SameText(key, "scodec")) {
      const TMediaKind k = std::tolower(key[0]) == 'a'   ? mkAudio
                           : std::tolower(key[0]) == 'v' ? mkVideo
                                                         : mkSubtitle;
      SetCodecName(k, arg);
      if (k == kind) encoder = arg;
      continue;
    }
    if (!ApplySetting(kind, encoder, key, arg))
      Raise(Format("%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"", value.c_str(),
                   line.c_str(), key.c_str(), arg.c_str()));
  }
}

// Fills in a standard VCD, SVCD, DVD or DV profile. With no explicit norm, the norm comes from the
// frame rate already set, then from the host's input rates, then from defaultNorm; a rounded 29970
// or 23976 means NTSC and 25000 means PAL.
void TFFmpegOptions::SetTarget(const std::string& type, const std::string& norm,
                               const std::string& defaultNorm) {
  TOptionState& s = state_;
  enum { PAL = 0, NTSC = 1, FILM = 2 };
  int n = -1;
  if (norm == "pal") n = PAL;
  if (norm == "ntsc") n = NTSC;
  if (norm == "film") n = FILM;
  if (n < 0) {
    if (s.FrameRate.den == 0) Raise("frame_rate is invalid.");
    auto normOf = [](AVRational rate) {
      if (rate.den == 0) return -1;
      const int r = RoundedRate(rate);
      return r == 23976 || r == 29970 ? NTSC : r == 25000 ? PAL : -1;
    };
    n = normOf(s.FrameRate);
    if (n < 0 && host_) {
      for (const AVRational rate : host_->InputVideoFrameRates()) {
        n = normOf(rate);
        if (n >= 0) break;
      }
    }
    if (n < 0) n = defaultNorm == "film" ? FILM : defaultNorm == "ntsc" ? NTSC : PAL;
    if (s.Verbose > 0) LogLine(llVerbose, Format("Assuming %s for target.", n == PAL ? "PAL" : "NTSC"));
  }
  // Indexed by norm: PAL 25, NTSC 30000/1001, FILM 24000/1001. The group of pictures is 15 for PAL
  // and 18 for the other two.
  static const char* const kFrameRates[] = {"25", "30000/1001", "24000/1001"};
  const bool pal = n == PAL;
  const std::string gop = pal ? "15" : "18";
  // Keeps an aspect ratio the user gave before -target.
  auto assumeAspect = [&](const char* ratio) {
    if (s.FrameAspectRatio != 0.0) return;
    Dispatch("aspect", ratio);
    LogLine(llInfo, Format("Assuming %s for aspect ratio", ratio));
  };
  if (type == "vcd") {
    // Codec, format, size and rate go through Dispatch for its parsing and renames; plain library
    // options go straight to GenericSet.
    Dispatch("vcodec", "mpeg1video");
    Dispatch("acodec", "mp2");
    Dispatch("f", "vcd");
    Dispatch("s", pal ? "352x288" : "352x240");
    Dispatch("r", kFrameRates[n]);
    GenericSet("g", gop);
    GenericSet("b", "1150000");
    GenericSet("maxrate", "1150000");
    GenericSet("minrate", "1150000");
    GenericSet("bufsize", "327680");
    GenericSet("ab", "224000");
    // VCD forces 44.1 kHz stereo; SVCD and DVD below only turn mono into stereo.
    s.AudioSampleRate = 44100;
    s.AudioChannels = 2;
    GenericSet("packetsize", "2324");
    GenericSet("muxrate", "1411200");
    s.MuxPreload = 0.44f;
    assumeAspect("4:3");
  } else if (type == "svcd") {
    Dispatch("vcodec", "mpeg2video");
    Dispatch("acodec", "mp2");
    Dispatch("f", "svcd");
    Dispatch("s", pal ? "480x576" : "480x480");
    Dispatch("r", kFrameRates[n]);
    GenericSet("g", gop);
    GenericSet("b", "2040000");
    GenericSet("maxrate", "2516000");
    GenericSet("minrate", "0");
    GenericSet("bufsize", "1835008");
    // Through the compat translation this becomes the mpeg2video private option scan_offset=1; its
    // result is not checked.
    ApplySetting(mkVideo, "mpeg2video", "flags", "+scan_offset");
    GenericSet("ab", "224000");
    s.AudioSampleRate = 44100;
    GenericSet("packetsize", "2324");
    if (s.AudioChannels == 1) s.AudioChannels = 2;
    assumeAspect("4:3");
  } else if (type == "dvd") {
    Dispatch("vcodec", "mpeg2video");
    Dispatch("acodec", "ac3");
    Dispatch("f", "dvd");
    Dispatch("s", pal ? "720x576" : "720x480");
    Dispatch("r", kFrameRates[n]);
    GenericSet("g", gop);
    GenericSet("b", "6000000");
    GenericSet("maxrate", "9000000");
    GenericSet("minrate", "0");
    GenericSet("bufsize", "1835008");
    GenericSet("packetsize", "2048");
    GenericSet("muxrate", "10080000");
    GenericSet("ab", "448000");
    s.AudioSampleRate = 48000;
    if (s.AudioChannels == 1) s.AudioChannels = 2;
    assumeAspect("16:9");
  } else if (type == "dv" || type == "dv50") {
    Dispatch("f", "dv");
    Dispatch("s", pal ? "720x576" : "720x480");
    // dv50 takes 4:2:2; plain DV takes 4:2:0 for PAL and 4:1:1 for NTSC and FILM.
    Dispatch("pix_fmt", type == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
    Dispatch("r", kFrameRates[n]);
    s.AudioSampleRate = 48000;
    s.AudioChannels = 2;
  } else {
    Raise("Unknown target type");
  }
}

// Each recorded generic name the target knows for this kind and direction is read as text from the
// scratch context and set. Only the latest value counts, and a name recorded twice just sets the
// same value twice.
void TFFmpegOptions::CopyCodecOptions(TMediaKind kind, AVCodecContext* target, bool encoding) const {
  const AVCodecContext* source = codecContexts_[kind].get();
  if (!target || !source) return;
  const int flags = kMediaFlags[kind] | (encoding ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM);
  for (const std::string& name : setNames_) {
    if (!lav::av_opt_find(target, name.c_str(), nullptr, flags, 0)) continue;
    std::uint8_t* text = nullptr;
    if (lav::av_opt_get(const_cast<AVCodecContext*>(source), name.c_str(), 0, &text) >= 0 && text)
      lav::av_opt_set(target, name.c_str(), reinterpret_cast<const char*>(text), 0);
    // av_free does nothing on null, so the buffer is released whether or not the get succeeded.
    lav::av_free(text);
  }
  if (!encoding || !target->priv_data) return;
  // Defaults first, then the user's private options, so a cpu-used from the user replaces the VP9
  // default of 4.
  if (target->codec)
    for (const TCodecSetting& setting : EncoderDefaults(target->codec->name))
      lav::av_opt_set(target->priv_data, setting.Name.c_str(), setting.Value.c_str(), 0);
  for (const auto& [name, value] : privateOptions_[kind]) {
    // Options that the target's encoder does not have are skipped.
    if (lav::av_opt_find(target->priv_data, name.c_str(), nullptr, 0, 0))
      lav::av_opt_set(target->priv_data, name.c_str(), value.c_str(), 0);
  }
}

// The same copy for a real format context; muxer private options are added only for outputs, and
// only where the target's muxer has them.
void TFFmpegOptions::CopyFormatOptions(AVFormatContext* target, bool output) const {
  if (!target || !formatContext_) return;
  const int flags = output ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
  for (const std::string& name : setNames_) {
    if (!lav::av_opt_find(target, name.c_str(), nullptr, flags, 0)) continue;
    std::uint8_t* text = nullptr;
    if (lav::av_opt_get(formatContext_.get(), name.c_str(), 0, &text) >= 0 && text)
      lav::av_opt_set(target, name.c_str(), reinterpret_cast<const char*>(text), 0);
    lav::av_free(text);
  }
  if (!output || !target->priv_data) return;
  for (const auto& [name, value] : formatPrivateOptions_) {
    if (lav::av_opt_find(target->priv_data, name.c_str(), nullptr, 0, 0))
      lav::av_opt_set(target->priv_data, name.c_str(), value.c_str(), 0);
  }
}

int TFFmpegOptions::ScalerFlags() const {
  std::int64_t flags = state_.SwsFlags;
  // The scaler context's sws_flags is used when that context exists; otherwise the value in state.
  if (scalerContext_) lav::av_opt_get_int(scalerContext_.get(), "sws_flags", 0, &flags);
  return static_cast<int>(flags);
}

std::vector<std::string> TFFmpegOptions::TakeBitstreamFilters(TMediaKind kind) {
  auto& chain = kind == mkVideo   ? state_.VideoBitstreamFilters
                : kind == mkAudio ? state_.AudioBitstreamFilters
                                  : state_.SubtitleBitstreamFilters;
  // Hands out the chain and leaves it empty, so the next file starts without these filters.
  return std::exchange(chain, {});
}

std::vector<std::pair<std::string, std::string>> TFFmpegOptions::TakeMetadata() {
  return std::exchange(state_.Metadata, {});
}

// Hands out the scales and resets each to 1.0 for the next input.
std::array<double, kMaxStreams> TFFmpegOptions::TakeInputTsScale() {
  std::array<double, kMaxStreams> scales;
  for (int i = 0; i < kMaxStreams; ++i) {
    scales[i] = state_.InputTsScale[i];
    state_.InputTsScale[i] = 1.0;
  }
  return scales;
}

void TFFmpegOptions::ReleaseCodecNames() {
  state_.VideoCodecName.clear();
  state_.AudioCodecName.clear();
  state_.SubtitleCodecName.clear();
}

// After a stream is added, its kind's disable, codec name and copy settings go back to their
// defaults; video also resets its pixel format to -1.
void TFFmpegOptions::ResetAfterNewStream(TMediaKind kind) {
  switch (kind) {
    case mkVideo:
      state_.VideoDisable = false;
      state_.VideoCodecName.clear();
      state_.VideoStreamCopy = false;
      state_.FramePixFmt = -1;
      break;
    case mkAudio:
      state_.AudioDisable = false;
      state_.AudioCodecName.clear();
      state_.AudioStreamCopy = false;
      break;
    default:
      state_.SubtitleDisable = false;
      state_.SubtitleCodecName.clear();
      state_.SubtitleStreamCopy = false;
      break;
  }
}

}  // namespace vm
