/*
 * Maps encoder names and encoder settings written for older library releases onto names and
 * options the loaded libraries accept. CurrentCodec walks a static rename table and picks the
 * first listed replacement that avcodec_find_encoder_by_name finds. CurrentCodecName,
 * EncoderAvailable and TranslatePresetSetting all resolve names through it. TranslatePresetSetting
 * resolves the codec first. Only for the x264 encoders and mpeg2video does it then split old flag
 * strings with FlagTokens into private settings of the encoder, handing leftover bits back to the
 * generic option they came from. When the lookup entry point is not loaded, names are answered
 * from the table alone.
 */
#include "engine/options/codec_compat.h"

#include <cstdlib>

#include "common/text_format.h"
#include "engine/av_entry_points.h"

namespace vm {
namespace {

// Packs four characters little-endian, first character in the lowest byte: "XVID" gives 'X' |
// 'V'<<8 | 'I'<<16 | 'D'<<24, the same packing as Tag in ffmpeg_options.cpp.
constexpr std::uint32_t FourCC(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
         std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// One table row: an old name, matched with SameText, and its replacements in order of preference.
struct TRename {
  const char* OldName;
  std::vector<TCodecName> Choices;  // first one the libraries have wins
};

// Encoders that the older libraries had and today's build may lack. AMR is what phones
// want in 3GP; where no AMR encoder is built in, AAC is the 3GP audio that phones play.
const std::vector<TRename>& Renames() {
  // Built once on first call. A choice that carries a tag (mpeg4 with XVID) gives SetCodecName the
  // video tag to use when none is set.
  static const std::vector<TRename> table = {
      {"libfaac", {{"aac"}}},
      {"faac", {{"aac"}}},
      {"libvo_aacenc", {{"aac"}}},
      {"libaacplus", {{"aac"}}},
      {"libfdk_aac", {{"libfdk_aac"}, {"aac"}}},
      {"libamr_nb", {{"libopencore_amrnb"}, {"aac"}}},
      {"libamrnb", {{"libopencore_amrnb"}, {"aac"}}},
      {"amr_nb", {{"libopencore_amrnb"}, {"aac"}}},
      {"libopencore_amrnb", {{"libopencore_amrnb"}, {"aac"}}},
      {"libamr_wb", {{"libvo_amrwbenc"}, {"aac"}}},
      {"amr_wb", {{"libvo_amrwbenc"}, {"aac"}}},
      {"libvo_amrwbenc", {{"libvo_amrwbenc"}, {"aac"}}},
      {"libxvid", {{"libxvid"}, {"mpeg4", FourCC("XVID")}}},
      {"xvid", {{"libxvid"}, {"mpeg4", FourCC("XVID")}}},
      {"libmp3lame", {{"libmp3lame"}, {"libshine"}}},
  };
  return table;
}

bool HasEncoder(const std::string& name) {
  // False when the entry point is not loaded, so CurrentCodecName then falls back to the table.
  return lav::avcodec_find_encoder_by_name && lav::avcodec_find_encoder_by_name(name.c_str());
}

// "+a-b+c" -> {("a", true), ("b", false), ("c", true)}; a bare first token counts as '+'.
std::vector<std::pair<std::string, bool>> FlagTokens(const std::string& value) {
  std::vector<std::pair<std::string, bool>> tokens;
  std::size_t i = 0;
  // Each pass reads an optional sign, then a name up to the next '+' or '-'. "+a--b" yields ("a",
  // true) and ("b", false); the empty token between the two minus signs is dropped by the end > i
  // check, and a name can never hold either sign.
  while (i < value.size()) {
    bool on = true;
    if (value[i] == '+' || value[i] == '-') on = value[i++] == '+';
    std::size_t end = value.find_first_of("+-", i);
    if (end == std::string::npos) end = value.size();
    if (end > i) tokens.emplace_back(value.substr(i, end - i), on);
    i = end;
  }
  return tokens;
}

// Writes every token with an explicit sign, so a bare first token read by FlagTokens comes back
// with '+': "a-b" becomes "+a-b".
std::string JoinFlags(const std::vector<std::pair<std::string, bool>>& tokens) {
  std::string s;
  for (const auto& [name, on] : tokens) {
    s += on ? '+' : '-';
    s += name;
  }
  return s;
}

bool IsX264(const std::string& codec) {
  return SameText(codec, "libx264") || SameText(codec, "libx264rgb");
}

// The libx264 wrapper of the older libraries read these flags2 bits; today each is an
// option of the encoder itself.
bool TranslateX264Flags2(const std::string& value, std::vector<TCodecSetting>& out) {
  // Each row holds the old flags2 bit, today's libx264 private option, and the values for a set
  // and a cleared bit; b-pyramid takes words, not 0 and 1.
  static const struct {
    const char* Old;
    const char* Option;
    const char* On;
    const char* Off;
  } kFlags2[] = {
      {"wpred", "weightb", "1", "0"}, {"mixed_refs", "mixed-refs", "1", "0"},
      {"dct8x8", "8x8dct", "1", "0"}, {"fastpskip", "fast-pskip", "1", "0"},
      {"mbtree", "mbtree", "1", "0"}, {"bpyramid", "b-pyramid", "normal", "none"},
      {"aud", "aud", "1", "0"},       {"psy", "psy", "1", "0"},
      {"ssim", "ssim", "1", "0"},     {"intra_refresh", "intra-refresh", "1", "0"},
  };
  std::vector<std::pair<std::string, bool>> rest;
  // "+mixed_refs-dct8x8+local_header" gives mixed-refs=1 and 8x8dct=0 as private settings plus
  // flags2=+local_header as a generic one.
  for (const auto& [token, on] : FlagTokens(value)) {
    bool known = false;
    for (const auto& f : kFlags2) {
      if (token == f.Old) {
        out.push_back({f.Option, on ? f.On : f.Off, true});
        known = true;
        break;
      }
    }
    if (!known) rest.emplace_back(token, on);
  }
  // Flags that today's generic "flags2" still has stay there.
  if (!rest.empty()) out.push_back({"flags2", JoinFlags(rest), false});
  // Always true, so the old value is never set as given; an empty value yields no settings at all.
  return true;
}

bool TranslateX264Partitions(const std::string& value, std::vector<TCodecSetting>& out) {
  static const struct {
    const char* Old;
    const char* New;
  } kParts[] = {{"parti4x4", "i4x4"},
                {"parti8x8", "i8x8"},
                {"partp4x4", "p4x4"},
                {"partp8x8", "p8x8"},
                {"partb8x8", "b8x8"}};
  auto tokens = FlagTokens(value);
  std::string list;
  for (const auto& [token, on] : tokens) {
    const char* now = nullptr;
    for (const auto& p : kParts)
      if (token == p.Old) now = p.New;
    // Any token outside the table makes the whole value count as today's syntax, returning false
    // before anything is added to out.
    if (!now) return false;  // already today's syntax
    // A cleared partition is simply left out of the list: "+parti8x8-parti4x4" gives "i8x8".
    if (!on) continue;
    if (!list.empty()) list += ',';
    list += now;
  }
  if (tokens.empty()) return false;
  // When every listed partition was cleared the list is empty and the option becomes "none".
  out.push_back({"partitions", list.empty() ? "none" : list, true});
  return true;
}

std::string X264MotionEstimation(const std::string& old) {
  if (old == "dia" || old == "epzs") return "dia";
  if (old == "umh") return "umh";
  if (old == "esa" || old == "full") return "esa";
  if (old == "tesa") return "tesa";
  // Any name not listed above, "hex" included, falls to "hex".
  return "hex";
}

// True when the name was recognised, with its replacement in out; every false path leaves out
// empty, so the caller sets the old name as given.
bool TranslateX264(const std::string& name, const std::string& value, std::vector<TCodecSetting>& out) {
  if (name == "flags2") return TranslateX264Flags2(value, out);
  if (name == "partitions") return TranslateX264Partitions(value, out);
  if (name == "me_method") {
    out.push_back({"motion-est", X264MotionEstimation(value), true});
    return true;
  }
  if (name == "directpred") {
    static const char* kModes[] = {"none", "spatial", "temporal", "auto"};
    char* end = nullptr;
    long mode = std::strtol(value.c_str(), &end, 10);
    // The whole value must be a number from 0 to 3 for the index to be used: "2" gives "temporal",
    // while "spatial" or "7" pass through unchanged.
    out.push_back({"direct-pred", (*end == 0 && mode >= 0 && mode <= 3) ? kModes[mode] : value, true});
    return true;
  }
  if (name == "wpredp") {
    out.push_back({"weightp", value, true});
    return true;
  }
  if (name == "cqp") {
    out.push_back({"qp", value, true});
    return true;
  }
  if (name == "coder") {
    // 0 and 1 become the entropy coder names; any other value passes through.
    out.push_back({"coder", value == "0" ? "cavlc" : value == "1" ? "cabac" : value, true});
    return true;
  }
  // Same names and values, but moved to the encoder's private options.
  if (name == "b_strategy" || name == "sc_threshold") {
    out.push_back({name, value, true});
    return true;
  }
  if (name == "cmp" && value == "+chroma") {
    // The old default compare function was SAD, so "+chroma" meant SAD with chroma.
    out.push_back({"cmp", "chroma", false});
    return true;
  }
  return false;
}

// Flag bits that moved from the generic "flags" into the MPEG encoders' own options.
bool TranslateMpegFlags(const std::string& value, std::vector<TCodecSetting>& out) {
  std::vector<std::pair<std::string, bool>> rest;
  bool moved = false;
  for (const auto& [token, on] : FlagTokens(value)) {
    if (token == "scan_offset") {
      out.push_back({"scan_offset", on ? "1" : "0", true});
      moved = true;
    } else {
      rest.emplace_back(token, on);
    }
  }
  // When no token was scan_offset, the old value is left alone: out is cleared and false tells the
  // caller to set flags as given.
  if (!moved) {
    out.clear();
    return false;
  }
  // The remaining bits go back to the generic flags: "+scan_offset+qscale" gives scan_offset=1
  // (private) and flags=+qscale.
  if (!rest.empty()) out.push_back({"flags", JoinFlags(rest), false});
  return true;
}

}  // namespace

// Only the first row whose OldName matches is used. Without the lookup entry point its first
// choice comes back as is, with Substitute false. Otherwise the first available choice wins, and
// Substitute is set only when it is not the row's first choice, so a plain rename like libfaac to
// aac is not flagged. "libxvid" without libxvid gives mpeg4 with the XVID tag and Substitute true.
// With no row, or no available choice, oldName comes back with no tag.
TCodecName CurrentCodec(const std::string& oldName) {
  for (const TRename& r : Renames()) {
    if (!SameText(r.OldName, oldName)) continue;
    if (!lav::avcodec_find_encoder_by_name) return r.Choices.front();
    for (const TCodecName& choice : r.Choices) {
      if (!HasEncoder(choice.Name)) continue;
      TCodecName found = choice;
      // Compares addresses, since choice is a reference into the row's own vector.
      found.Substitute = &choice != &r.Choices.front();
      return found;
    }
    return {oldName};
  }
  return {oldName};
}

bool EncoderAvailable(const std::string& name) {
  // Tries the name itself before its replacement, so an encoder the libraries have is accepted
  // even where the table would rename it.
  return !lav::avcodec_find_encoder_by_name || HasEncoder(name) || HasEncoder(CurrentCodec(name).Name);
}

// Names must match exactly; every other encoder gets an empty list.
std::vector<TCodecSetting> EncoderDefaults(const std::string& encoderName) {
  // A middle speed of each encoder, and row threading so that every core works.
  if (encoderName == "libvpx-vp9")
    return {{"deadline", "good", true}, {"cpu-used", "4", true}, {"row-mt", "1", true}};
  if (encoderName == "libsvtav1") return {{"preset", "8", true}};
  if (encoderName == "libaom-av1") return {{"cpu-used", "8", true}, {"row-mt", "1", true}};
  return {};
}

std::string CurrentCodecName(const std::string& oldName) {
  // An encoder the libraries have keeps its name even if the table lists it. With libfdk_aac built
  // in it stays libfdk_aac; only a missing one goes through CurrentCodec.
  if (HasEncoder(oldName)) return oldName;
  return CurrentCodec(oldName).Name;
}

bool TranslatePresetSetting(const std::string& codecName, const std::string& name, const std::string& value,
                            std::vector<TCodecSetting>& out) {
  // Emptied first, so a false result always leaves out empty.
  out.clear();
  // The setting is judged by the resolved encoder, so a preset line written for libx264 is
  // translated only where that name resolves to an x264 encoder.
  const std::string codec = CurrentCodecName(codecName);
  if (IsX264(codec)) return TranslateX264(name, value, out);
  if (SameText(codec, "mpeg2video") && name == "flags") return TranslateMpegFlags(value, out);
  return false;
}

}  // namespace vm
