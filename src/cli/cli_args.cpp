/*
 * Turns command-line words into a convert request. ReadOptions walks the words once: plain words
 * and every word after "--" are files, quiet, json and the caller's flags are handled in place,
 * and any other option goes to a reader taking "=value" or the next word. ParseConvertArgs builds
 * that reader map from small factories bound to the request's optional fields, adds the effect
 * readers, then checks that a file was given and that the end comes after the start.
 */
#include "cli/cli_args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "common/text_format.h"
#include "core/catalogue/format.h"
#include "core/catalogue/quick_setting_values.h"
#include "engine/audio_tracks.h"

namespace vm::cli {
namespace {

bool ParseInt(const std::string& text, long long min, long long max, long long& value) {
  // Empty text is refused here, because strtoll would return 0 with end at the string's terminator
  // and so pass. errno catches overflow; strtoll itself accepts leading blanks and a sign.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == 0 && value >= min && value <= max;
}

bool ParseNumber(const std::string& text, double min, double max, double& value) {
  return TextToFloat(text, value) && value >= min && value <= max;
}

// The format is "left:top:right:bottom" with each part in 0..100000, the last part running to the
// end of the text. For example, "10:20:1910:1060" passes because 1910 > 10 and 1060 > 20, so the
// values are edges, not a width and height.
bool ParseCrop(const std::string& text, TCrop& crop) {
  long long v[4];
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t colon = i < 3 ? text.find(':', pos) : text.size();
    if (colon == std::string::npos) return false;
    if (!ParseInt(text.substr(pos, colon - pos), 0, 100000, v[i])) return false;
    pos = colon + 1;
  }
  crop = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
  return crop.Right > crop.Left && crop.Bottom > crop.Top;
}

}  // namespace

// The text is "S", "M:S" or "H:M:S": parts before a colon are whole numbers, at most two of them,
// and only the last part may have a fraction. For example, "1:02:03.5" gives (1*60+2)*60+3.5 =
// 3723.5 s, which is 3723500000 µs.
bool ParseClipTime(const std::string& text, std::int64_t& microseconds) {
  double seconds = 0;
  std::size_t pos = 0;
  int parts = 0;
  while (true) {
    const std::size_t colon = text.find(':', pos);
    const std::string part = text.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    if (colon != std::string::npos) {
      long long whole = 0;
      if (++parts > 2 || !ParseInt(part, 0, 1000000, whole)) return false;
      seconds = seconds * 60 + static_cast<double>(whole);
      pos = colon + 1;
      continue;
    }
    double last = 0;
    // A leading sign is refused before the number is read. After a colon the last part must be
    // below 60, while on its own, as in "90", it may be larger.
    if (part.empty() || part[0] == '+' || part[0] == '-' || !ParseNumber(part, 0, 1e9, last)) return false;
    if (parts > 0 && last >= 60) return false;
    seconds = seconds * 60 + last;
    break;
  }
  microseconds = std::llround(seconds * 1e6);
  return true;
}

bool ReadOptions(const std::vector<std::string>& args, const std::map<std::string, TOptionReader>& readers,
                 std::vector<std::string>& files, bool& quiet, std::string& error, bool* json,
                 const std::map<std::string, std::function<void()>>* flags) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // A lone "-" counts as a file.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-q" || arg == "--quiet") {
      quiet = true;
      continue;
    }
    // When json or flags is null, those words fall through to the reader lookup.
    if (json && arg == "--json") {
      *json = true;
      continue;
    }
    if (flags && flags->count(arg)) {
      flags->at(arg)();
      continue;
    }
    std::optional<std::string> inlineValue;
    // Only words starting with "--" are split at '='. The short aliases are mapped afterwards, so
    // "-p=x" is looked up unsplit and fails as an unknown option.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    if (arg == "-p") arg = "--profile";
    if (arg == "-o") arg = "--output";
    if (arg == "-j") arg = "--jobs";
    const auto reader = readers.find(arg);
    if (reader == readers.end()) {
      error = "unknown option '" + args[i] + "'";
      return false;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = "option '" + arg + "' needs a value";
        return false;
      }
      // The next word is taken even if it starts with '-', so "--profile -x" gives the profile
      // "-x".
      inlineValue = args[++i];
    }
    if (!reader->second(*inlineValue)) {
      error = "invalid value '" + *inlineValue + "' for option '" + arg + "'";
      return false;
    }
  }
  return true;
}

bool ParseConvertArgs(const std::vector<std::string>& args, TConvertRequest& r, std::string& error) {
  // Each option with a value: how to read it into the request.
  using TReader = TOptionReader;
  // Each reader writes straight into a field of r and only on success, so a failed value leaves
  // the field as it was.
  auto integer = [](std::optional<int>& field, long long min, long long max) -> TReader {
    return [&field, min, max](const std::string& v) {
      long long n = 0;
      if (!ParseInt(v, min, max, n)) return false;
      field = static_cast<int>(n);
      return true;
    };
  };
  auto kbps = [](std::optional<std::int64_t>& field) -> TReader {
    return [&field](const std::string& v) {
      double n = 0;
      if (!ParseNumber(v, 0.001, 1e6, n)) return false;
      // The value is multiplied by 1000 and rounded, so "128" gives 128000 and "0.5" gives 500.
      field = std::llround(n * 1000);
      return true;
    };
  };
  auto text = [](std::optional<std::string>& field) -> TReader {
    return [&field](const std::string& v) {
      if (v.empty()) return false;
      field = v;
      return true;
    };
  };
  auto time = [](std::optional<std::int64_t>& field) -> TReader {
    return [&field](const std::string& v) {
      std::int64_t us = 0;
      if (!ParseClipTime(v, us)) return false;
      field = us;
      return true;
    };
  };
  std::map<std::string, TReader> readers = {
      {"--profile", text(r.Profile)},
      {"--output", text(r.OutputDir)},
      {"--size",
       [&r](const std::string& v) {
         // The width and height may be separated by 'x', 'X' or '*', as in "1280x720", with each
         // side in 2..16384.
         const std::size_t x = v.find_first_of("xX*");
         long long w = 0, h = 0;
         if (x == std::string::npos || !ParseInt(v.substr(0, x), 2, 16384, w) ||
             !ParseInt(v.substr(x + 1), 2, 16384, h))
           return false;
         r.Width = static_cast<int>(w);
         r.Height = static_cast<int>(h);
         return true;
       }},
      {"--vb", kbps(r.VideoBitrate)},
      {"--ab", kbps(r.AudioBitrate)},
      {"--rate",
       [&r](const std::string& v) {
         double fps = 0;
         if (!ParseNumber(v, 0.001, 1000, fps)) return false;
         r.FrameRate = fps;
         return true;
       }},
      {"--sample-rate", integer(r.SampleRate, 1000, 384000)},
      {"--channels", integer(r.Channels, 1, 8)},
      {"--vcodec", text(r.VideoCodec)},
      {"--acodec", text(r.AudioCodec)},
      {"--aspect", text(r.Aspect)},
      {"--volume", integer(r.Volume, 0, 100000)},
      {"--hdr",
       [&r](const std::string& v) {
         if (v != "keep" && v != "sdr") return false;
         r.KeepHdr = v == "keep";
         return true;
       }},
      {"--audio-track",
       [&r](const std::string& v) {
         long long n = 0;
         if (v == "all")
           n = kAllAudioTracks;
         else if (!ParseInt(v, 1, 1000, n))
           return false;
         r.AudioTrack = static_cast<int>(n);
         return true;
       }},
      {"--start", time(r.Start)},
      {"--end", time(r.End)},
      {"--jobs",
       [&r](const std::string& v) {
         long long n = 0;
         if (!ParseInt(v, 1, 1000000, n)) return false;
         r.Jobs = static_cast<int>(n);
         return true;
       }},
      {"--subtitles",
       [&r](const std::string& v) {
         if (v != "keep" && v != "none") return false;
         r.Subtitles = v == "keep";
         return true;
       }},
      {"--target-size",
       [&r](const std::string& v) {
         double mb = 0;
         if (!ParseTargetSize(v, mb)) return false;
         r.TargetSize = mb;
         return true;
       }},
      {"--crop",
       [&r](const std::string& v) {
         // "auto" clears any explicit crop. Any other value first sets CropAuto to false, so a
         // failed parse still turns auto off while leaving Crop as it was.
         r.CropAuto = v == "auto";
         if (r.CropAuto) {
           r.Crop.reset();
           return true;
         }
         TCrop crop;
         if (!ParseCrop(v, crop)) return false;
         r.Crop = crop;
         return true;
       }},
  };
  AddEffectReaders(readers, r.Effects);

  // These flags take no value; when both appear, the later one wins.
  const std::map<std::string, std::function<void()>> flags = {
      {"--copy-if-fits", [&r] { r.CopyStreams = kCopyAudio | kCopyVideo; }},
      {"--no-copy", [&r] { r.CopyStreams = 0; }},
  };
  if (!ReadOptions(args, readers, r.Files, r.Quiet, error, &r.Json, &flags)) return false;
  if (r.Files.empty()) {
    error = "no file to convert";
    return false;
  }
  // The check runs only when both times are given, and equal times are refused.
  if (r.Start && r.End && *r.End <= *r.Start) {
    error = "--end must come after --start";
    return false;
  }
  return true;
}

}  // namespace vm::cli
