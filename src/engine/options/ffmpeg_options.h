#pragma once
// The option state of one task engine and the dispatcher that changes it by name.
//
// Every setting a task reads when it opens an input, opens an output or creates an output
// stream lives in TOptionState. It is changed only through SetOption(name, value); names come
// without a leading '-' and already lower-cased. Names the dispatcher does not know go to the
// generic set: five codec contexts (video, audio, data, subtitle, attachment), one container
// context and one scaler context, all with the libraries' defaults. Every name set there is
// remembered, so that the same settings can be copied onto the real contexts later
// (CopyCodecOptions, CopyFormatOptions, ScalerFlags).
//
// Wiring for the task engine (TCustomFFmpeg holds a TFFmpegOptions or derives from it):
// - Call Reset() once the transcoder's libraries are loaded (it allocates the generic
//   contexts), and again whenever the task is reset.
// - Give it a TOptionHost (SetHost) for the few options that act on the engine itself:
//   "newvideo"/"newaudio"/"newsubtitle", "vhook", "t" (total duration), and "target" with the
//   automatic norm (frame rates of the opened inputs).
// - Opening an input: look up State().ForcedFormatName and empty it; honour PgmyuvCompat;
//   read OptProgramID and StartTime and reset them to 0 afterwards; take TakeInputTsScale();
//   overwrite FrameWidth/FrameHeight/FrameAspectRatio/FramePixFmt/FrameRate and the audio
//   fields from the input; then ReleaseCodecNames() (a codec name applies to one input only)
//   and reset VideoChannel. CopyFormatOptions(ctx, false) and CopyCodecOptions(kind, dec,
//   false) copy the generic settings.
// - Opening an output: ForcedFormatName as above; Metadata (moved onto the context, last
//   first: TakeMetadata()); RecordingTimestamp; MuxPreload/MuxMaxDelay; LoopOutput;
//   CopyFormatOptions(ctx, true).
// - Adding an output stream: TakeBitstreamFilters(kind), the codec tag, codec name / copy
//   flag, CopyCodecOptions(kind, enc, true) before the encoder is opened (it also sets the
//   encoder's private options that presets asked for); afterwards ResetAfterNewStream(kind).
// - Set-up: StreamMaps, MetaDataMaps, VStatsFilename, DoPass/PassLogFileName, the crop
//   bands and pads, ScalerFlags() for the scaler.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/av_headers.h"
#include "engine/ff_base_component.h"

namespace vm {

// Per input file, this many streams get a timestamp scale ("itsscale").
inline constexpr int kMaxStreams = 20;

// Option kinds that have one of everything: indexes of the generic codec contexts and of
// the per-kind settings. The values equal AVMediaType's.
enum TMediaKind : int { mkVideo = 0, mkAudio, mkData, mkSubtitle, mkAttachment, kMediaKinds };
TMediaKind MediaKindOf(AVMediaType type);

struct TStreamMap {
  int FileIndex = 0;
  int StreamIndex = 0;
  int SyncFileIndex = 0;
  int SyncStreamIndex = 0;
};

struct TMetaDataMap {
  int OutFile = 0;
  int InFile = 0;
};

// A 64-entry quantiser matrix ("intra_matrix", "inter_matrix").
using TMatrix = std::array<std::uint16_t, 64>;

// Values of the option state; defaults are those a reset restores.
struct TOptionState {
  std::string ForcedFormatName;  // "f"; used and emptied by the next open
  bool PgmyuvCompat = false;     // "f" "pgmyuv": force the PGMYUV decoder on the next input

  int FrameWidth = 0, FrameHeight = 0;  // "s"; inputs set them
  double FrameAspectRatio = 0.0;        // "aspect"; inputs set it
  int FramePixFmt = -1;                 // "pix_fmt" (AVPixelFormat, -1 none)
  int AudioSampleFmt = -1;              // "sample_fmt" (AVSampleFormat, -1 none)
  int FramePadTop = 0, FramePadBottom = 0, FramePadLeft = 0, FramePadRight = 0;
  int PadColor[3] = {16, 128, 128};  // Y, U, V ("padcolor"; the low 8 bits are used)
  int FrameTopBand = 0, FrameBottomBand = 0, FrameLeftBand = 0, FrameRightBand = 0;  // crop
  // Indexed by TMediaKind video, audio, data, subtitle.
  int MaxFrames[4] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
  AVRational FrameRate = {0, 0};  // "r"; inputs set it
  float VideoQScale = 0.0f;       // "qscale"; 0 none
  std::optional<TMatrix> IntraMatrix, InterMatrix;
  std::string VideoRcOverrideString;  // "rc_override"
  bool VideoDisable = false;
  int VideoDiscard = 0;  // "vdt" (AVDiscard)
  std::string VideoCodecName;
  bool VideoStreamCopy = false;
  std::uint32_t VideoCodecTag = 0;
  std::string VideoLanguage;
  bool SameQuality = false;
  bool DoDeinterlace = false;
  int TopFieldFirst = -1;
  int MeThreshold = 0;
  int IntraDcPrecision = 8;
  bool LoopInput = false;
  int LoopOutput = -1;  // AVFMT_NOOUTPUTLOOP
  bool QpHist = false;
  std::string VFilters;
  bool IntraOnly = false;

  int AudioSampleRate = 44100;
  std::uint64_t ChannelLayout = 0;  // inputs set it (a channel mask)
  float AudioQScale = -99999.0f;    // QSCALE_NONE
  bool AudioDisable = false;
  int AudioChannels = 2;
  std::string AudioCodecName;
  bool AudioStreamCopy = false;
  std::uint32_t AudioCodecTag = 0;
  std::string AudioLanguage;

  bool SubtitleDisable = false;
  std::string SubtitleCodecName;
  bool SubtitleStreamCopy = false;
  std::string SubtitleLanguage;
  std::uint32_t SubtitleCodecTag = 0;

  float MuxPreload = 0.5f, MuxMaxDelay = 0.7f;                // seconds
  std::int64_t RecordingTime = INT64_MAX;                     // "t", µs
  std::int64_t StartTime = 0;                                 // "ss", µs
  std::int64_t RecordingTimestamp = 0;                        // "timestamp", seconds since 1970
  std::int64_t InputTsOffset = 0;                             // "itsoffset", µs
  double InputTsScale[kMaxStreams];                           // "itsscale" for the next input, 1.0 each
  std::vector<std::pair<std::string, std::string>> Metadata;  // "metadata", in order given

  bool DoHexDump = false, DoPktDump = false, DoPSNR = false;
  int DoPass = 0;               // "pass": 0, 1 or 2
  std::string PassLogFileName;  // "passlogfile"; empty means "ffmpeg2pass"
  int VideoSyncMethod = -1;
  int AudioSyncMethod = 0;
  float AudioDriftThreshold = 0.1f;
  bool CopyTs = false;
  bool OptShortest = false;
  int VideoGlobalHeader = 0;
  std::string VStatsFilename;  // empty: no statistics file
  int OptProgramID = 0;
  int CopyInitialNonKeyframes = 0;
  bool RateEmu = false;
  int VideoChannel = 0;
  std::string VideoStandard;  // "tvstd"
  int AudioVolume = 256;
  bool ExitOnError = false;
  int Verbose = 1;
  int ThreadCount = 1;  // decoders and encoders: see TFFmpegOptions::CodecThreadCount
  bool InputSync = false;
  std::int64_t LimitFilesize = 0;  // "fs", bytes; 0 none
  bool ForceFps = false;
  float DtsDeltaThreshold = 10.0f;  // seconds
  int SwsFlags = SWS_BICUBIC;       // mirror of the scaler option "sws_flags" at reset

  // Bitstream filter names, validated, in order ("vbsf", "absf", "sbsf").
  std::vector<std::string> VideoBitstreamFilters, AudioBitstreamFilters, SubtitleBitstreamFilters;
  bool VideoHook = false;  // "vhook" added at least one hook

  std::vector<TStreamMap> StreamMaps;      // "map"
  std::vector<TMetaDataMap> MetaDataMaps;  // "map_meta_data"
  bool FrameRateGiven = false;             // "r" given since the last input set FrameRate

  bool KeepHdr = false;  // "keep_hdr": HDR sources stay 10-bit HDR where the encoder can
  int AudioTrack = 0;    // "atrack": the next output's source audio track (audio_tracks.h)

  TOptionState();
};

// What the options need from the task engine. The defaults suit an engine without inputs
// or outputs; TCustomFFmpeg overrides them.
class TOptionHost {
 public:
  virtual ~TOptionHost() = default;
  // "newvideo", "newaudio", "newsubtitle": add a stream of that kind to the last opened
  // output. False when no output is open ("At least one output file must be specified").
  // Errors of the stream creation itself are raised as FFmpegException.
  virtual bool AddStreamToLastOutput(AVMediaType /*kind*/) { return false; }
  // "vhook": hand the words (the plug-in file first) to the hook loader; 0 or a negative error.
  virtual int AddVideoHook(const std::vector<std::string>& /*words*/) { return -1; }
  // "target" without a norm: frame rate of each video stream of the opened inputs, in order
  // (the codec time base inverted).
  virtual std::vector<AVRational> InputVideoFrameRates() const { return {}; }
  // "t": the recording time also becomes the task's total duration for progress (µs).
  virtual void SetTotalDuration(std::int64_t /*microseconds*/) {}
};

struct TCodecContextDeleter {
  void operator()(AVCodecContext* c) const;
};
struct TFormatContextDeleter {
  void operator()(AVFormatContext* c) const;
};
struct TSwsContextDeleter {
  void operator()(SwsContext* c) const;
};
using TCodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextDeleter>;
using TFormatContextPtr = std::unique_ptr<AVFormatContext, TFormatContextDeleter>;
using TSwsContextPtr = std::unique_ptr<SwsContext, TSwsContextDeleter>;

class TFFmpegOptions {
 public:
  // sender: the component named in this state's log lines (may be null).
  explicit TFFmpegOptions(TFFBaseComponent* sender = nullptr);
  virtual ~TFFmpegOptions();
  TFFmpegOptions(const TFFmpegOptions&) = delete;
  TFFmpegOptions& operator=(const TFFmpegOptions&) = delete;

  void SetHost(TOptionHost* host) { host_ = host; }
  void SetLogSender(TFFBaseComponent* sender) { sender_ = sender; }

  // Restores every default and renews the generic contexts (only with the transcoder's
  // libraries loaded; without them the contexts stay empty).
  void Reset();

  // Applies one option; raises FFmpegException with the user's text on a bad value.
  void SetOption(const std::string& name, const std::string& value);

  // The generic fallback, also used directly for numeric output settings: sets the name on
  // the generic contexts; a name none of them knows is tried as an option of the chosen
  // encoders, then of a muxer ("muxrate"). False (never raises) when empty, unknown or
  // rejected.
  bool GenericSet(const std::string& name, const std::string& value);

  // Target settings ("vcd", "svcd", "dvd", "dv", "dv50"); norm "pal", "ntsc", "film" or
  // anything else for automatic; defaultNorm decides when automatic finds nothing.
  void SetTarget(const std::string& type, const std::string& norm, const std::string& defaultNorm);

  // Applies a preset ("apre", "vpre", "spre", "fpre" by option name).
  void ApplyPreset(const std::string& optionName, const std::string& value);

  TOptionState& State() { return state_; }
  const TOptionState& State() const { return state_; }

  // The generic contexts (null before Reset with the libraries loaded).
  AVCodecContext* GenericCodecContext(TMediaKind kind) const { return codecContexts_[kind].get(); }
  AVFormatContext* GenericFormatContext() const { return formatContext_.get(); }
  SwsContext* GenericScalerContext() const { return scalerContext_.get(); }
  // Names successfully set through the generic set, in order (may repeat).
  const std::vector<std::string>& SetNames() const { return setNames_; }
  // Encoder-private settings asked for by presets or options, per kind, in order.
  const std::vector<std::pair<std::string, std::string>>& PrivateOptions(TMediaKind kind) const {
    return privateOptions_[kind];
  }

  // Muxer-private settings ("muxrate" of the MPEG muxers), in order.
  const std::vector<std::pair<std::string, std::string>>& FormatPrivateOptions() const {
    return formatPrivateOptions_;
  }

  // Copies the set generic options that belong to this kind (and to encoding or decoding)
  // onto a real codec context, then the kind's encoder-private settings onto its private
  // data where that codec has them. Call before opening the codec.
  void CopyCodecOptions(TMediaKind kind, AVCodecContext* target, bool encoding) const;
  // The same for a real container context (muxer when output, demuxer otherwise).
  void CopyFormatOptions(AVFormatContext* target, bool output) const;
  // Scaler flags from the generic scaler option "sws_flags".
  int ScalerFlags() const;
  // Thread count to give decoders and encoders (0: the libraries choose).
  int CodecThreadCount() const { return codecThreads_; }
  // Tasks running side by side share the cores instead of each taking all of them.
  void SetCodecThreadCount(int count) { codecThreads_ = count; }

  // Consumed by the engine (see the wiring notes at the top).
  std::vector<std::string> TakeBitstreamFilters(TMediaKind kind);
  std::vector<std::pair<std::string, std::string>> TakeMetadata();
  std::array<double, kMaxStreams> TakeInputTsScale();
  // Releases the three codec names after an input was opened.
  void ReleaseCodecNames();
  // After a stream of this kind was added to an output: its disable flag, codec name, copy
  // flag (and, for video, the pixel format) return to their defaults.
  void ResetAfterNewStream(TMediaKind kind);

 private:
  int codecThreads_ = 0;

  void Dispatch(const std::string& name, const std::string& value);
  void LogLine(int level, const std::string& text) const;
  void SetCodecName(TMediaKind kind, const std::string& value);
  // An option of the named encoder itself, tried on a fresh context of it first.
  bool SetPrivateOption(TMediaKind kind, const std::string& encoderName, const std::string& name,
                        const std::string& value);
  // Names no generic context knows: the chosen encoders' own options, then muxers' own.
  bool PrivateSet(const std::string& name, const std::string& value);
  // One setting in old terms for the named encoder, through the translation table.
  bool ApplySetting(TMediaKind kind, const std::string& codecName, const std::string& name,
                    const std::string& value);

  TFFBaseComponent* sender_ = nullptr;
  TOptionHost* host_ = nullptr;
  TOptionState state_;
  TCodecContextPtr codecContexts_[kMediaKinds];
  TFormatContextPtr formatContext_;
  TSwsContextPtr scalerContext_;
  std::vector<std::string> setNames_;
  std::vector<std::pair<std::string, std::string>> privateOptions_[kMediaKinds];
  std::vector<std::pair<std::string, std::string>> formatPrivateOptions_;
};

// The 16 built-in presets: name and text (one name=value per line, line feeds).
struct TBuiltinPreset {
  const char* Name;
  const char* Text;
};
const std::vector<TBuiltinPreset>& BuiltinPresets();
// Case-insensitive lookup; null when absent.
const TBuiltinPreset* FindBuiltinPreset(const std::string& name);

// "padcolor": Y, U, V of a 0x00BBGGRR colour (the low 8 bits of each are used).
std::array<int, 3> PadColorYUV(int rgb);

}  // namespace vm
