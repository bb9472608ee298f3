/*
 * Builds the multi-line text description of an open container and exports the helpers it is made
 * from. The text starts with the file-level lines: name, format, size, duration, start time, bit
 * rate and creation stamp. The container's metadata block follows, then each program with the
 * streams it lists, then the streams no program listed. When there is more than one audio track,
 * numbered track lines close the text. Each stream line is built by StreamLine from the stream's
 * own fields and a temporary codec context, followed by the stream's metadata block. Every line
 * ends in CR LF.
 */
#include "media/info_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "common/text_format.h"
#include "engine/audio_tracks.h"
#include "engine/av_entry_points.h"
#include "engine/file_names.h"

namespace vm {
namespace {

// Every line and metadata entry ends with this pair, on any platform.
const char* const kCRLF = "\r\n";

// Maps four- and three-letter ID3-style frame names to the plain key names shown in metadata
// blocks. The search is a case-sensitive linear scan of 22 pairs. A key not in the table is
// returned unchanged, so tags that already use plain names pass through.
const char* TranslatedKey(const char* key) {
  static const char* const kKeys[][2] = {
      {"TALB", "album"},     {"TAL", "album"},      {"TCOM", "composer"},  {"TCON", "genre"},
      {"TCO", "genre"},      {"TCOP", "copyright"}, {"TDRL", "date"},      {"TENC", "encoder"},
      {"TEN", "encoder"},    {"TIT2", "title"},     {"TT2", "title"},      {"TLAN", "language"},
      {"TPE1", "artist"},    {"TP1", "artist"},     {"TPOS", "disc"},      {"TPUB", "publisher"},
      {"TRCK", "track"},     {"TRK", "track"},      {"TSOA", "albumsort"}, {"TSOP", "authorsort"},
      {"TSOT", "titlesort"}, {"TYER", "year"}};
  for (const auto& entry : kKeys)
    if (std::strcmp(key, entry[0]) == 0) return entry[1];
  return key;
}

// A missing dictionary and a missing key both give nullptr, so callers test one pointer. With
// flags 0, av_dict_get returns the first entry whose key matches without regard to case.
const char* MetadataValue(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = metadata ? lav::av_dict_get(metadata, key, nullptr, 0) : nullptr;
  return entry ? entry->value : nullptr;
}

// "%d.%.6d" seconds from microseconds, with the sign in front for times before zero.
std::string SecondsText(std::int64_t us) {
  // The magnitude is negated in unsigned arithmetic, so INT64_MIN does not overflow. Examples:
  // -1500000 gives "-1.500000", and 2500 gives "0.002500".
  const std::uint64_t magnitude =
      us < 0 ? 0 - static_cast<std::uint64_t>(us) : static_cast<std::uint64_t>(us);
  return Format("%s%llu.%.6llu", us < 0 ? "-" : "", static_cast<unsigned long long>(magnitude / 1000000),
                static_cast<unsigned long long>(magnitude % 1000000));
}

// Deleter for the temporary codec context. avcodec_free_context takes the pointer's address and
// frees the context together with what it holds.
struct CodecContextFree {
  void operator()(AVCodecContext* c) const { lav::avcodec_free_context(&c); }
};

// Builds one "Stream #" line. It holds the index, a hex id when the input format asks for ids, the
// language in brackets, the reduced time base and the codec description. It adds PAR/DAR when the
// container's aspect differs from the codec's, the rates for video, and the start time and
// duration. The stream's metadata block follows the line.
std::string StreamLine(const AVFormatContext& context, const AVStream& stream) {
  std::string line = Format("Stream #%d", stream.index);
  if (context.iformat && (context.iformat->flags & AVFMT_SHOW_IDS)) line += Format("[0x%x]", stream.id);
  if (const char* language = MetadataValue(stream.metadata, "language")) line += Format("(%s)", language);
  // The time base is shown reduced, for example 2/90000 becomes 1/45000. The gcd is 0 only when
  // both terms are 0, and the guard keeps that case from dividing by zero.
  std::int64_t gcd = lav::av_gcd(stream.time_base.num, stream.time_base.den);
  if (gcd == 0) gcd = 1;
  line += Format(", %d/%d", static_cast<int>(stream.time_base.num / gcd),
                 static_cast<int>(stream.time_base.den / gcd));

  // The one-line description needs a codec context; a fresh one filled from the stream's
  // parameters describes what a decoder would see.
  char description[256] = "";
  // The context is allocated with no codec, so it only carries the copied parameters. The deleter
  // frees it on every return path.
  std::unique_ptr<AVCodecContext, CodecContextFree> codec(lav::avcodec_alloc_context3(nullptr));
  AVRational codecTimeBase{0, 1};
  AVRational codecAspect = stream.codecpar->sample_aspect_ratio;
  // If allocation or the parameter copy fails, the description falls back to "<media type>: <codec
  // name>", with "Unknown" for a type the library cannot name.
  if (codec && lav::avcodec_parameters_to_context(codec.get(), stream.codecpar) >= 0) {
    lav::avcodec_string(description, sizeof description, codec.get(), 0);
    // Kept for the "tbc" figure. On the fallback path it stays 0/1, which becomes {1, 0} below,
    // and RateText drops that rate.
    codecTimeBase = codec->time_base;
  } else {
    std::snprintf(description, sizeof description, "%s: %s",
                  lav::av_get_media_type_string(stream.codecpar->codec_type)
                      ? lav::av_get_media_type_string(stream.codecpar->codec_type)
                      : "Unknown",
                  lav::avcodec_get_name(stream.codecpar->codec_id));
  }
  line += ": ";
  line += description;

  const AVRational sar = stream.sample_aspect_ratio;
  // PAR and DAR are added only when the stream's sample aspect is known and differs from the codec
  // parameters' aspect. DAR is width·sarNum : height·sarDen, reduced with each term capped at
  // 1024·1024. For example, 720x576 with PAR 16:15 gives 11520:8640, which reduces to 4:3.
  if (sar.num != 0 && sar.den != 0 && av_cmp_q(sar, codecAspect) != 0) {
    int darNum = 0, darDen = 0;
    lav::av_reduce(&darNum, &darDen, static_cast<std::int64_t>(stream.codecpar->width) * sar.num,
                   static_cast<std::int64_t>(stream.codecpar->height) * sar.den, 1024 * 1024);
    line = Format("%s, PAR %d:%d DAR %d:%d", line.c_str(), sar.num, sar.den, darNum, darDen);
  }
  if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    line += RateText(stream.avg_frame_rate, "fps");
    line += RateText(stream.r_frame_rate, "tbr");
    // Swapping numerator and denominator turns a tick length into ticks per second, so a time base
    // of 1/90000 prints as ", 90k tbn".
    line += RateText(AVRational{stream.time_base.den, stream.time_base.num}, "tbn");
    line += RateText(AVRational{codecTimeBase.den, codecTimeBase.num}, "tbc");
  }
  const AVRational microseconds{1, 1000000};
  // Start time and duration are rescaled to microseconds. They are skipped or shown as N/A when
  // unknown or when the time base has a zero denominator.
  if (stream.start_time != AV_NOPTS_VALUE && stream.time_base.den != 0)
    line +=
        ", StartTime: " + SecondsText(lav::av_rescale_q(stream.start_time, stream.time_base, microseconds));
  if (stream.duration == AV_NOPTS_VALUE || stream.time_base.den == 0)
    line += ", Duration: N/A";
  else
    line += ", Duration: " + FormatTime(lav::av_rescale_q(stream.duration, stream.time_base, microseconds));
  line += kCRLF;
  line += MetadataBlock(stream.metadata, "  ");
  return line;
}

// The date and time as local standard time: the zone's standard offset, no daylight saving.
std::string StandardLocalTime(std::int64_t secondsSince1970) {
  ::tzset();
  // After tzset, ::timezone holds seconds west of UTC for standard time. Subtracting it shifts the
  // stamp to local standard time, and gmtime_r then splits that value without applying daylight
  // saving. For example, at UTC+1, timezone is -3600, so one hour is added. Returns an empty
  // string if gmtime_r fails.
  const std::time_t shifted = static_cast<std::time_t>(secondsSince1970 - ::timezone);
  std::tm parts{};
  if (!::gmtime_r(&shifted, &parts)) return "";
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts);
  return buf;
}

}  // namespace

// av_parse_time with flag 0 parses creation_time as a date in microseconds. A missing or
// unparsable value, or one at or before 1970, gives 0. The result is truncated to whole seconds.
std::int64_t CreationStamp(const AVFormatContext& context) {
  const char* value = MetadataValue(context.metadata, "creation_time");
  std::int64_t us = 0;
  if (!value || lav::av_parse_time(&us, value, 0) < 0 || us <= 0) return 0;
  return us / 1000000;
}

// atoi stops at the first non-digit, so "3/12" gives 3. Text with no leading digits gives 0, and
// null gives 0.
int LeadingNumber(const char* text) {
  return text ? std::atoi(text) : 0;
}

// The rate is rounded to hundredths to pick a format. A fraction keeps two decimals: 30000/1001
// gives 2997, so ", 29.97 fps". A whole number that is not a multiple of 1000 prints bare, as in
// ", 25 tbr". A multiple of 1000 prints in thousands, for example 90000 gives ", 90k". A zero
// numerator or denominator means the rate is unknown, and an empty string is returned.
std::string RateText(AVRational rate, const char* unit) {
  if (rate.num == 0 || rate.den == 0) return "";
  const double v = av_q2d(rate);
  const long long hundredths = std::llround(v * 100);
  if (hundredths % 100 != 0) return Format(", %3.2f %s", v, unit);
  if (hundredths % 100000 != 0) return Format(", %1.0f %s", v, unit);
  return Format(", %1.0fk %s", v / 1000, unit);
}

std::string MetadataBlock(const AVDictionary* metadata, const std::string& indent) {
  if (!metadata) return "";
  const int count = lav::av_dict_count(metadata);
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so this call and the loop below
  // walk the whole dictionary in order.
  const AVDictionaryEntry* first = lav::av_dict_get(metadata, "", nullptr, AV_DICT_IGNORE_SUFFIX);
  // No block is written for an empty dictionary or one whose only entry is the language.
  if (count == 0 || !first || (count == 1 && SameText(first->key, "language"))) return "";
  std::string text = indent + "Metadata:" + kCRLF;
  for (const AVDictionaryEntry* e = first; e; e = lav::av_dict_get(metadata, "", e, AV_DICT_IGNORE_SUFFIX)) {
    if (SameText(e->key, "language")) continue;
    // Each key is left-aligned in 16 columns, two spaces deeper than the "Metadata:" heading.
    text += Format("%s  %-16s: %s", indent.c_str(), TranslatedKey(e->key), e->value) + kCRLF;
  }
  return text;
}

std::string ProbeInfoText(const AVFormatContext& context, std::int64_t fileSize) {
  std::string text;
  auto add = [&text](const std::string& line) { text += line + kCRLF; };
  add("File Name: " + FileNameFromLibrary(context.url ? context.url : ""));
  add(Format("Format Name: %s", context.iformat && context.iformat->name ? context.iformat->name : ""));
  add(Format("Format Long Name: %s",
             context.iformat && context.iformat->long_name ? context.iformat->long_name : ""));
  add("File Size: " + FormatSize(fileSize));
  // An unknown or negative duration prints N/A. The start time is printed only when it is known
  // and not negative.
  if (context.duration == AV_NOPTS_VALUE || context.duration < 0)
    add("Duration: N/A");
  else
    add("Duration: " + FormatTime(context.duration));
  if (context.start_time != AV_NOPTS_VALUE && context.start_time >= 0)
    add("StartTime: " + SecondsText(context.start_time));
  // A bit rate below 1 prints N/A. Otherwise it is whole kb/s, truncated, so 1499999 prints as
  // 1499.
  if (context.bit_rate < 1)
    add("Bit Rate: N/A");
  else
    add(Format("Bit Rate: %lld kb/s", static_cast<long long>(context.bit_rate / 1000)));
  const std::int64_t stamp = CreationStamp(context);
  if (stamp > 0) add("Time Stamp: " + StandardLocalTime(stamp));
  text += MetadataBlock(context.metadata, "");

  // Marks the streams already printed under a program, so the loop after the programs lists only
  // the streams no program claimed. A stream listed by two programs appears under each.
  // Out-of-range indexes are skipped.
  std::vector<bool> printed(context.nb_streams, false);
  for (unsigned p = 0; p < context.nb_programs; ++p) {
    const AVProgram& program = *context.programs[p];
    // Today's demuxers use the service keys.
    const char* provider = MetadataValue(program.metadata, "provider_name");
    // The provider and the name each fall back to their service_ key when the first key is absent.
    // When neither key is present, "N/A" is printed.
    if (!provider) provider = MetadataValue(program.metadata, "service_provider");
    const char* name = MetadataValue(program.metadata, "name");
    if (!name) name = MetadataValue(program.metadata, "service_name");
    add(Format("Program %d %s@%s", program.id, provider ? provider : "N/A", name ? name : "N/A"));
    text += MetadataBlock(program.metadata, "  ");
    for (unsigned k = 0; k < program.nb_stream_indexes; ++k) {
      const unsigned index = program.stream_index[k];
      if (index >= context.nb_streams) continue;
      text += StreamLine(context, *context.streams[index]);
      printed[index] = true;
    }
  }
  for (unsigned i = 0; i < context.nb_streams; ++i)
    if (!printed[i]) text += StreamLine(context, *context.streams[i]);
  // Where there is a choice, the tracks as the user picks them, numbered from 1.
  const std::vector<TAudioTrack> tracks = AudioTracks(context);
  // The size test in the condition means a file with a single audio track gets no track lines.
  for (std::size_t t = 0; tracks.size() > 1 && t < tracks.size(); ++t)
    add(Format("Audio Track %d: %s%s", static_cast<int>(t + 1), AudioTrackText(tracks[t]).c_str(),
               tracks[t].Default ? ", default" : ""));
  return text;
}

}  // namespace vm
