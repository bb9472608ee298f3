#pragma once
// The command line of "vidmoor-cli convert": options into one request, with the usage error
// that a wrong option gives.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/effect_args.h"

namespace vm::cli {

struct TCrop {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // kept edges in source pixels
};

struct TConvertRequest {
  std::optional<std::string> Profile;  // index or name
  std::optional<std::string> OutputDir;
  std::optional<int> Width, Height;
  std::optional<std::int64_t> VideoBitrate, AudioBitrate;  // bits per second
  std::optional<double> FrameRate;
  std::optional<int> SampleRate, Channels, Volume;
  std::optional<std::string> VideoCodec, AudioCodec, Aspect;
  std::optional<std::int64_t> Start, End;  // microseconds
  std::optional<TCrop> Crop;
  std::optional<bool> Subtitles;  // --subtitles keep|none
  TEffectRequest Effects;
  int Jobs = 1;  // files converted at once (-j); at least 1, clamped to the cores later
  bool Quiet = false;
  bool Json = false;  // JSON Lines on standard output for scripts
  std::vector<std::string> Files;
  std::optional<bool> KeepHdr;    // --hdr keep|sdr
  std::optional<int> AudioTrack;  // 1..n, or -1 for all (engine/audio_tracks.h)
  bool CropAuto = false;          // --crop auto: crop the black bars found in the file
  // --copy-if-fits: every stream that already fits is copied; --no-copy: none; else the
  // profile's choice (kCopyAudio, kCopyVideo).
  std::optional<int> CopyStreams;
  std::optional<double> TargetSize;  // --target-size, in MB
};

// The option loop of the commands: files, "--", -q/--quiet, --json (where `json` is given),
// "--option=value" or "--option value"
// (-p and -o for --profile and --output), each value handed to its reader, and the options
// without a value that `flags` names. False with a message for an unknown option, a missing
// value or a value its reader refuses.
bool ReadOptions(const std::vector<std::string>& args, const std::map<std::string, TOptionReader>& readers,
                 std::vector<std::string>& files, bool& quiet, std::string& error, bool* json = nullptr,
                 const std::map<std::string, std::function<void()>>* flags = nullptr);

// False with a message for an unknown option, a missing or malformed value, or no file.
bool ParseConvertArgs(const std::vector<std::string>& args, TConvertRequest& request, std::string& error);

// "hh:mm:ss.mmm", "mm:ss", or seconds ("90", "1.5") into microseconds.
bool ParseClipTime(const std::string& text, std::int64_t& microseconds);

}  // namespace vm::cli
