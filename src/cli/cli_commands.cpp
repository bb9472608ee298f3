/*
 * Turns the command line into one command and runs it: RunCli answers --help or -h before any "--"
 * with the usage text, then dispatches on the first argument to check, profiles, info, convert or
 * merge, passing the remaining arguments on. Each command writes results to out and messages to
 * err, and returns kExitOk, kExitFailed or kExitUsage. Before check and info use the codec
 * libraries, they load them from the LibAV folder of ProgramDir(): check loads the player set and
 * info the probe set. profiles only reads the catalogue from ProgramDir().
 */
#include "cli/cli_commands.h"

#include "cli/effect_args.h"

#include "cli/failure_line.h"
#include "cli/info_json.h"
#include "common/json_text.h"
#include "common/program_dir.h"
#include "core/catalogue/category_order.h"
#include "core/catalogue/profile_catalogue.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "media/av_probe.h"

namespace vm::cli {
namespace {

// Splits a packed version number into three dotted fields: bits 16 and above, bits 8 to 15, and
// the low 8 bits. For example, (58 << 16) | (91 << 8) | 100 gives "58.91.100".
std::string VersionText(unsigned v) {
  return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xff) + "." + std::to_string(v & 0xff);
}

// One profile for scripts: what it makes and its defaults.
std::string ProfileJson(int index, const char* category, const TFormat& p) {
  // Builds one JSON object per profile, printed one per line, with the same index and category the
  // tab listing shows; the index is the one FindProfile accepts for --profile.
  TJsonObject json;
  json.Add("index", index).Add("category", category).Add("name", p.Name).Add("extension", p.Extension);
  // null: the container's usual encoder
  if (p.HasVideo() && !p.VideoEncoder.empty())
    json.Add("video_codec", p.VideoEncoder);
  else
    json.AddNull("video_codec");
  // audio_codec is null whenever the profile names no audio encoder, for video profiles too, while
  // video_codec is also null for a profile without video.
  if (!p.AudioEncoder.empty())
    json.Add("audio_codec", p.AudioEncoder);
  else
    json.AddNull("audio_codec");
  // An audio-only profile leaves out the width, height, video_bit_rate and frame_rate keys
  // entirely instead of writing them as null.
  if (p.HasVideo()) {
    json.Add("width", p.Width).Add("height", p.Height).Add("video_bit_rate", p.Video_Bitrate);
    // Only a positive Frame_Rate is written as a number.
    if (p.Frame_Rate > 0)
      json.Add("frame_rate", p.Frame_Rate);
    else
      json.AddNull("frame_rate");  // the source's
  }
  // The audio fields come last and are written for every profile, video or not.
  json.Add("sample_rate", p.Sample_Rate).Add("audio_bit_rate", p.Audio_Bitrate).Add("channels", p.Channels);
  return json.Text();
}

}  // namespace

// RunCli sends this text to out for --help and to err after a usage error or an empty command
// line.
void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: vidmoor-cli COMMAND [ARGUMENTS]\n"
      "\n"
      "Commands:\n"
      "  profiles [--json]      list the profiles: index, category, extension and name,\n"
      "                         separated by tabs\n"
      "  info FILE              show what the probe finds in a media file\n"
      "  info --json FILE...    the same for scripts: one JSON object per file and line\n"
      "  convert [OPTIONS] FILE...\n"
      "                         convert each file with a profile into the output folder\n"
      "  merge [OPTIONS] FILE FILE...\n"
      "                         join the files, in the order given, into one output file\n"
      "  check                  load the codec libraries from the program's LibAV folder and\n"
      "                         show their versions\n"
      "  --help                 show this text\n"
      "\n"
      "Options of convert:\n"
      "  -p, --profile INDEX|NAME  the profile (see 'profiles'); default: the window's default\n"
      "                            profile ([ProFiles] Default in Setup.ini), else 0\n"
      "  -o, --output DIR       output folder, created when missing; default: [Setup] OutputDir\n"
      "                         in Setup.ini, else the Output folder beside the program\n"
      "  --size WxH             frame size, e.g. 640x480; the picture keeps its proportions\n"
      "                         inside black bars unless --aspect is given\n"
      "  --vb KBPS              video bit rate in kbit/s\n"
      "  --target-size SIZE     fit the output into SIZE (25M, 800K, 1.5G; 1M = 1,000,000\n"
      "                         bytes): the video rate follows from the duration, encoded in\n"
      "                         two passes by x264, x265, VP9, AV1 and MPEG-4; lands between\n"
      "                         95 % and 100 % of SIZE, never over\n"
      "  --ab KBPS              audio bit rate in kbit/s (decimals allowed, e.g. 12.2)\n"
      "  --rate FPS             frame rate, e.g. 25 or 29.97\n"
      "  --sample-rate HZ       audio sample rate\n"
      "  --channels N           audio channels\n"
      "  --vcodec NAME          video encoder (as in the profile lists, e.g. h264, xvid, mpeg4)\n"
      "  --acodec NAME          audio encoder (e.g. aac, mp3, ac3)\n"
      "  --aspect TEXT          display aspect such as 4:3 or 16:9: the picture is stretched to\n"
      "                         the frame; Auto fits it with black bars (the default)\n"
      "  --volume N             audio volume, 256 keeps the source's volume\n"
      "  --hdr keep|sdr         HDR sources: keep them 10-bit HDR (H.265 and AV1 profiles) or\n"
      "                         tone-map them to SDR (the default)\n"
      "  --audio-track N|all    the source's audio track N (from 1, as 'info' lists them);\n"
      "                         all keeps every track (MKV and MP4 profiles); default: the\n"
      "                         track marked default, else the first\n"
      "  --start TIME           convert from TIME on (hh:mm:ss.mmm or seconds)\n"
      "  --end TIME             convert up to TIME; with the clip mode of Setup.ini\n"
      "                         (Accuracy: exact start; Speed: start at the nearest key frame)\n"
      "  --crop L:T:R:B         keep the picture between the left and right edge x and the top\n"
      "                         and bottom edge y, in source pixels\n"
      "  --crop auto            crop the black bars found in the file (or its --start/--end\n"
      "                         section); without bars nothing is cropped\n"
      "  --subtitles keep|none  keep the source's subtitle tracks where the output can hold\n"
      "                         them (the default), or leave them out\n"
      "  --copy-if-fits         copy the source's video and audio instead of converting them\n"
      "                         where they already are what the profile makes (by default\n"
      "                         audio, and video in the general MP4, MKV and MOV profiles)\n"
      "  --no-copy              convert every stream, even one that already fits\n",
      out);
  // The effect options are printed here, inside the list of convert options, so they appear
  // between --no-copy and -j.
  std::fputs(EffectUsage(), out);
  std::fputs(
      "  -j, --jobs N           convert N files at once (default 1); more than the computer's\n"
      "                         cores is reduced to the core count\n"
      "  -q, --quiet            only the outputs' paths and errors\n"
      "  --json                 JSON Lines on standard output for scripts: progress events, one\n"
      "                         result per file (done, failed or skipped), then a summary\n"
      "\n"
      "A video profile is never applied to a file without video: such a file is reported and\n"
      "skipped. Outputs are named after the source with \"_(new)\" (or \"_(new_1)\", ...) before\n"
      "the extension, so no existing file is replaced. Progress goes to standard error (a bar on\n"
      "a terminal, plain lines otherwise); each finished output's path goes to standard output;\n"
      "a file that fails is reported with the engine's message and leaves no output behind.\n"
      "Every output is checked when it is written: it must open, hold the video and sound the\n"
      "profile keeps, and last as long as its source (or clip) within 2 % (1 s below 50 s).\n"
      "\n"
      "Options of merge:\n"
      "  -p, --profile INDEX|NAME  the profile of the joined file (as for convert)\n"
      "  -o, --output DIR       output folder (as for convert)\n"
      "  --name NAME            names the output: NAME_(new) plus the profile's extension;\n"
      "                         default \"Merged Item 1\"\n"
      "  -q, --quiet            no progress output\n"
      "  --json                 JSON Lines on standard output, as for convert\n"
      "Each file is first converted with the profile into a temporary file of the program's\n"
      "Merge folder, all alike (a file without sound gets silence, so the sound stays in step);\n"
      "the temporary files are then copied one after another into the output and removed.\n"
      "When any file fails, nothing is written and the exit status is 1.\n"
      "\n"
      "Exit status: 0 when everything converted, 1 when any file failed or was skipped,\n"
      "2 for a usage error (an unknown command, option or profile).\n",
      out);
}

// Loads the player set of libraries and prints each version. A load failure prints the loader's
// message and returns kExitFailed before anything goes to out.
int CheckCommand(std::FILE* out, std::FILE* err) {
  std::string error;
  const std::string folder = ProgramDir() + "LibAV";
  if (!LoadAVLib(kPlayerLibs, folder, error)) {
    std::fprintf(err, "%s\n", error.c_str());
    return kExitFailed;
  }
  std::fprintf(out, "Codec libraries in %s:\n", folder.c_str());
  // The lav:: entry points are called only after LoadAVLib has succeeded, which is why the load
  // comes first.
  std::fprintf(out, "  avcodec %s\n", VersionText(lav::avcodec_version()).c_str());
  std::fprintf(out, "  avformat %s\n", VersionText(lav::avformat_version()).c_str());
  std::fprintf(out, "  avfilter %s\n", VersionText(lav::avfilter_version()).c_str());
  std::fprintf(out, "  avutil %s\n", VersionText(lav::avutil_version()).c_str());
  std::fprintf(out, "  swscale %s\n", VersionText(lav::swscale_version()).c_str());
  std::fprintf(out, "  swresample %s\n", VersionText(lav::swresample_version()).c_str());
  // SDL gets no version: it counts as loaded when its SDL_GetError entry point was resolved, that
  // is, when the pointer is not null.
  std::fprintf(out, "  SDL %s\n", lav::SDL_GetError ? "loaded" : "missing");
  return kExitOk;
}

// Only --json is accepted, any number of times. Any other argument, a file name included, is a
// usage error before the catalogue is read.
int ProfilesCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  bool json = false;
  for (const std::string& arg : args) {
    if (arg != "--json") {
      std::fprintf(err, "vidmoor-cli: profiles takes no argument but --json\n");
      return kExitUsage;
    }
    json = true;
  }
  TProfileCatalogue catalogue;
  // A catalogue that fails to load is a failure (1), not a usage error. An empty catalogue lists
  // nothing and still returns kExitOk.
  if (!catalogue.Load(ProgramDir())) {
    std::fprintf(err, "vidmoor-cli: %s\n", catalogue.LastError().c_str());
    return kExitFailed;
  }
  for (int i = 0; i < catalogue.Count(); ++i) {
    // The loop index is the profile's position in FormatList, the same number FindProfile takes as
    // an index.
    const TFormat& p = catalogue.FormatList()[static_cast<std::size_t>(i)];
    if (json)
      std::fprintf(out, "%s\n", ProfileJson(i, CategoryCaption(p.categoryid), p).c_str());
    else
      std::fprintf(out, "%d\t%s\t%s\t%s\n", i, CategoryCaption(p.categoryid), p.Extension.c_str(),
                   p.Name.c_str());
  }
  return kExitOk;
}

// Collects the files and --json, loads only the probe libraries, then probes each file and prints
// either its info text or one JSON line.
int InfoCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  bool json = false;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--") {
      // Everything after "--" is a file name, even when it starts with '-'.
      files.insert(files.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      std::fprintf(err, "vidmoor-cli: unknown option '%s' of info\n", args[i].c_str());
      return kExitUsage;
    } else {
      files.push_back(args[i]);
    }
  }
  // Without --json exactly one file is allowed; with it, one or more. For example, "info a.mp4
  // b.mp4" is a usage error, but "info --json a.mp4 b.mp4" prints two lines.
  if (files.empty() || (!json && files.size() != 1)) {
    std::fprintf(err, "vidmoor-cli: info takes one file (or, with --json, one or more)\n");
    return kExitUsage;
  }
  std::string error;
  if (!LoadAVLib(kProbeLibs, ProgramDir() + "LibAV", error)) {
    std::fprintf(err, "vidmoor-cli: %s\n", error.c_str());
    return kExitFailed;
  }
  // A file that cannot be opened sets the status to 1 but does not stop the remaining files.
  int status = kExitOk;
  for (const std::string& file : files) {
    TAVProbe probe;
    if (!probe.Open(file)) {
      PrintFailure(err, file, probe.LastError());
      // In JSON mode the failure also goes to out as an object with input and error, so out keeps
      // one line per file.
      if (json) {
        const std::string message = WithoutFileName(file, probe.LastError());  // "input" names it
        std::fprintf(out, "%s\n", TJsonObject().Add("input", file).Add("error", message).Text().c_str());
      }
      status = kExitFailed;
      continue;
    }
    if (json) {
      std::fprintf(out, "%s\n", InfoJson(file, probe).c_str());
      continue;
    }
    std::string text = probe.GetInfoText();
    probe.Close();
    // Removes every carriage return, so CRLF line ends in the info text become plain newlines.
    for (std::size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
    // A newline is added only when the text does not already end in one; empty text prints a
    // single empty line.
    std::fprintf(out, "%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
  }
  return status;
}

// An empty command line prints the usage to err and returns kExitUsage.
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (args.empty()) {
    PrintUsage(err);
    return kExitUsage;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // The help check runs over all arguments, the command itself included, before dispatch. So
  // "convert --help" or a lone "-h" prints the usage to out and returns 0 without checking the
  // other arguments; arguments after "--" are not looked at.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      PrintUsage(out);
      return kExitOk;
    }
  }
  // Each command gets the arguments after the command name; check takes none and ignores any that
  // are given.
  if (command == "check") return CheckCommand(out, err);
  if (command == "profiles") return ProfilesCommand(rest, out, err);
  if (command == "info") return InfoCommand(rest, out, err);
  if (command == "convert") return ConvertCommand(rest, out, err);
  if (command == "merge") return MergeCommand(rest, out, err);
  // An unknown command reports its name and then the usage, both to err.
  std::fprintf(err, "vidmoor-cli: unknown command '%s'\n", command.c_str());
  PrintUsage(err);
  return kExitUsage;
}

}  // namespace vm::cli
