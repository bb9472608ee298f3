// What outputs keep of their sources beside picture and sound: tags, cover pictures and
// subtitle tracks, read back with ffprobe.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>
#include <vector>

#include "engine/transcode/kept_streams.h"
#include "support/test_paths.h"
#include "transcode_fixture.h"

using namespace vm;
using namespace vmtest;

namespace {

// Each char is cast to unsigned char first, because tolower on a negative value (any byte of a
// UTF-8 sequence) is undefined.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// ffprobe's compact listing in lower case (Matroska writes its tag names in capitals).
std::string Listing(const std::string& file, const std::string& what) {
  // Compact output puts each section on one line, with key=value fields joined by '|', which is
  // the form the present and absent strings are written in.
  std::string out;
  Run("ffprobe -v error " + what + " -of compact '" + file + "'", &out);
  return Lower(out);
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// returned path is used.
std::string WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  return path;
}

// One second of a phone's video with its date, place and device.
std::string PhoneClip() {
  // use_metadata_tags lets the mov writer store keys beyond its fixed set, such as the
  // com.apple.quicktime ones checked by the phone cases.
  return Generate("kept-phone-1s.mov",
                  "-f lavfi -i testsrc=duration=1:size=64x48:rate=10 -f lavfi -i sine=duration=1 -c:v mpeg4 "
                  "-c:a aac -movflags use_metadata_tags -metadata title=Walk -metadata artist=Ann "
                  "-metadata date=2024 -metadata comment=Hi -metadata creation_time=2024-05-01T10:00:00Z "
                  "-metadata location=+48.8577+002.2950/ "
                  "-metadata com.apple.quicktime.location.ISO6709=+48.8577+002.2950+035.000/ "
                  "-metadata com.apple.quicktime.make=Apple -metadata com.apple.quicktime.model=Phone");
}

// One second of a tagged song with a PNG cover.
std::string CoverSong() {
  // The PNG is marked attached_pic, and -frames:v 1 keeps a single picture, so it reads as a cover
  // rather than a video track.
  return Generate(
      "kept-song-1s.flac",
      "-f lavfi -i sine=duration=1 -f lavfi -i color=red:size=32x32:d=0.1 -map 0 -map 1 "
      "-frames:v 1 -c:a flac -c:v png -disposition:v attached_pic -metadata title=Song "
      "-metadata artist=Band -metadata album=LP -metadata album_artist=Various -metadata track=3/9 "
      "-metadata disc=1/2 -metadata genre=Rock -metadata date=1999 -metadata comment=Note");
}

// Two seconds (PCM sound, so times stay as written) with an English SRT track
// (default) and a French ASS track (forced).
std::string SubtitledClip() {
  const std::string dir = ScratchDir("kept_subtitle_texts");
  // The SRT cue runs from 0.2 s to 1.5 s and the ASS cue from 0.5 s to 1.8 s;
  // subtitles_follow_the_clip relies on both times.
  const std::string srt = WriteText(dir + "a.srt", "1\n00:00:00,200 --> 00:00:01,500\nHello\n\n");
  const std::string ass = WriteText(
      dir + "b.ass",
      "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
      "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
      "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
      "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,"
      "10,10,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
      "Text\nDialogue: 0,0:00:00.50,0:00:01.80,Default,,0,0,0,,Bonjour\n");
  // Maps all four inputs. Subtitle stream 0 is written as SRT in English with the default flag;
  // stream 1 is written as ASS in French with the forced flag.
  return Generate("kept-subtitles-pcm-2s.mkv",
                  "-f lavfi -i testsrc=duration=2:size=64x48:rate=10 -f lavfi -i sine=duration=2 -i '" + srt +
                      "' -i '" + ass +
                      "' -map 0 -map 1 -map 2 -map 3 -c:v mpeg4 -c:a pcm_s16le -c:s:0 srt -c:s:1 ass "
                      "-metadata:s:s:0 language=eng -metadata:s:s:1 language=fre -disposition:s:0 default "
                      "-disposition:s:1 forced");
}

// Each constant is the -show_entries part of an ffprobe command, passed to Listing() through a
// case's listing field.
const char kTags[] = "-show_entries format_tags";
const char kStreams[] =
    "-show_entries stream=codec_name:stream_tags=language:stream_disposition=default,forced,attached_pic";
const char kStreamsAndTags[] =
    "-show_entries stream=codec_name:stream_disposition=default,forced,attached_pic:format_tags";
// Lists only subtitle packets, with their start and length in seconds.
const char kSubtitleTimes[] = "-select_streams s -show_entries packet=pts_time,duration_time";

// One output to convert: the source, the format and codecs, optional extra settings, then the
// substrings expected in or absent from the lower-cased ffprobe listing.
struct KeptCase {
  const char* name;
  std::string (*source)();
  const char* extension;
  const char* videoCodec;  // "": no video
  const char* audioCodec;
  void (*fill)(TOutputOptions&);  // or null
  const char* listing;
  std::vector<const char*> present;  // in the lower-case listing
  std::vector<const char*> absent;
  // The exact Note the task should carry; "" expects no note.
  const char* notice;
};

// A title set by the user should replace the source's "Walk", which is why that case expects
// title=mine and forbids title=walk.
void UserTitle(TOutputOptions& o) {
  o.StreamInfo.Title = "Mine";
}
// Microseconds: the clip starts at 0.6 s and lasts 1 s.
void Clip06To16(TOutputOptions& o) {
  o.StartTime = 600000;
  o.Duration = 1000000;
}

// In subtitles_follow_the_clip, SRT 0.2–1.5 cut to 0.6–1.6 leaves 0.6–1.5, a 0.9 s cue. ASS
// 0.5–1.8 leaves 0.6–1.6, a 1.0 s cue. Both start at 0 because the clip's start becomes time 0.
const KeptCase kCases[] = {
    {"phone_mp4_user_title_wins",
     PhoneClip,
     "mp4",
     "mpeg4",
     "aac",
     UserTitle,
     kTags,
     {"tag:title=mine", "tag:artist=ann", "tag:date=2024", "tag:comment=hi",
      "tag:creation_time=2024-05-01t10:00:00", "tag:location=+48.8577+002.2950/",
      "tag:com.apple.quicktime.location.iso6709=+48.8577+002.2950+035.000/",
      "tag:com.apple.quicktime.make=apple", "tag:com.apple.quicktime.model=phone"},
     {"tag:title=walk", "major_brand=qt"},
     ""},
    {"phone_mkv",
     PhoneClip,
     "mkv",
     "mpeg4",
     "aac",
     nullptr,
     kTags,
     {"tag:title=walk", "tag:artist=ann", "tag:date=2024", "tag:location=+48.8577+002.2950/",
      "tag:com.apple.quicktime.make=apple", "creation_time=2024-05-01t10:00:00"},
     {"major_brand"},
     ""},
    {"song_mp3_tags_and_cover",
     CoverSong,
     "mp3",
     "",
     "libmp3lame",
     nullptr,
     kStreamsAndTags,
     {"tag:title=song", "tag:artist=band", "tag:album=lp", "tag:album_artist=various", "tag:track=3/9",
      "tag:disc=1/2", "tag:genre=rock", "tag:date=1999", "tag:comment=note", "codec_name=mp3",
      "codec_name=png|disposition:default=0|disposition:forced=0|disposition:attached_pic=1"},
     {},
     ""},
    {"song_m4a_cover",
     CoverSong,
     "m4a",
     "",
     "aac",
     nullptr,
     kStreams,
     {"codec_name=aac",
      "codec_name=png|disposition:default=0|disposition:forced=0|disposition:attached_pic=1"},
     {},
     ""},
    {"song_flac_cover_and_tags",
     CoverSong,
     "flac",
     "",
     "flac",
     nullptr,
     "-show_entries stream=codec_name:format_tags",
     {"codec_name=png", "tag:album_artist=various", "tag:disc=1/2"},
     {},
     ""},
    {"song_ogg_has_no_cover",
     CoverSong,
     "ogg",
     "",
     "libvorbis",
     nullptr,
     kStreams,
     {"codec_name=vorbis"},
     {"png"},
     ""},
    {"subtitles_mkv",
     SubtitledClip,
     "mkv",
     "mpeg4",
     "aac",
     nullptr,
     kStreams,
     {"codec_name=subrip|disposition:default=1|disposition:forced=0|disposition:attached_pic=0|tag:language="
      "eng",
      "codec_name=ass|disposition:default=0|disposition:forced=1|disposition:attached_pic=0|tag:language="
      "fre"},
     {},
     ""},
    {"subtitles_mp4",
     SubtitledClip,
     "mp4",
     "mpeg4",
     "aac",
     nullptr,
     kStreams,
     {"codec_name=mov_text|disposition:default=1|disposition:forced=0|disposition:attached_pic=0|tag:"
      "language="
      "eng",
      "codec_name=mov_text|disposition:default=0|disposition:forced=1|disposition:attached_pic=0|tag:"
      "language="
      "fre"},
     {},
     ""},
    {"subtitles_webm",
     SubtitledClip,
     "webm",
     "libvpx",
     "libvorbis",
     nullptr,
     kStreams,
     {"codec_name=webvtt|disposition:default=1|disposition:forced=0|disposition:attached_pic=0|tag:language="
      "eng",
      "codec_name=webvtt|disposition:default=0|disposition:forced=1|disposition:attached_pic=0|tag:language="
      "fre"},
     {},
     ""},
    // Each subtitle keeps only its part inside the clip: 0.2-1.5 s and 0.5-1.8 s of 0.6-1.6 s.
    {"subtitles_follow_the_clip",
     SubtitledClip,
     "mkv",
     "mpeg4",
     "pcm_s16le",
     Clip06To16,
     kSubtitleTimes,
     {"packet|pts_time=0.000000|duration_time=0.900000", "packet|pts_time=0.000000|duration_time=1.000000"},
     {},
     ""},
    {"subtitles_mp3_told",
     SubtitledClip,
     "mp3",
     "",
     "libmp3lame",
     nullptr,
     kStreams,
     {"codec_name=mp3"},
     {"subrip"},
     "2 subtitle tracks not kept: MP3 has no subtitles"},
};

void PrintTo(const KeptCase& c, std::ostream* os) {
  *os << c.name;
}

class KeptStreams : public TranscodeTest, public ::testing::WithParamInterface<KeptCase> {};

}  // namespace

// Converts the case's source, then searches ffprobe's lower-case listing of the output for each
// wanted and each unwanted substring.
TEST_P(KeptStreams, ReachTheOutput) {
  const KeptCase& c = GetParam();
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = Out(std::string("out.") + c.extension);
  o.VideoCodec = c.videoCodec;
  o.AudioCodec = c.audioCodec;
  // An empty video codec turns video off, as for the song cases, where a cover picture could
  // otherwise count as video.
  if (!*c.videoCodec) o.DisableVideo = true;
  if (c.fill) c.fill(o);
  const TRunResult r = Convert(c.source(), o);
  ASSERT_NE(r.Task(0), nullptr);
  // An ASSERT rather than an EXPECT, so a failed conversion is never probed.
  ASSERT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  EXPECT_EQ(r.Task(0)->Note, c.notice);
  const std::string listing = Listing(o.FileName, c.listing);
  // Each substring is searched for anywhere in the whole listing, and a failure prints the full
  // listing next to the missing text.
  for (const char* want : c.present)
    EXPECT_NE(listing.find(want), std::string::npos) << want << "\n" << listing;
  for (const char* unwanted : c.absent)
    EXPECT_EQ(listing.find(unwanted), std::string::npos) << unwanted << "\n" << listing;
}

INSTANTIATE_TEST_SUITE_P(Outputs, KeptStreams, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranscodeTest, SubtitleTracksGoWhereTheFormatHoldsThem) {
  struct Case {
    const char* format;
    // The codec of the source's subtitle track; kept says whether the format can hold it at all,
    // and copy says whether it passes unconverted.
    AVCodecID source;
    bool kept, copy;
    const char* encoder;  // of the kept text track
  };
  const Case cases[] = {
      {"matroska", AV_CODEC_ID_SUBRIP, true, false, "srt"},
      {"matroska", AV_CODEC_ID_ASS, true, false, "ass"},
      {"matroska", AV_CODEC_ID_MOV_TEXT, true, false, "ass"},
      {"matroska", AV_CODEC_ID_WEBVTT, true, false, "webvtt"},
      {"matroska", AV_CODEC_ID_DVD_SUBTITLE, true, true, ""},
      {"matroska", AV_CODEC_ID_HDMV_PGS_SUBTITLE, true, true, ""},
      {"mp4", AV_CODEC_ID_ASS, true, false, "mov_text"},
      {"mp4", AV_CODEC_ID_WEBVTT, true, false, "mov_text"},
      {"mov", AV_CODEC_ID_SUBRIP, true, false, "mov_text"},
      {"3gp", AV_CODEC_ID_SUBRIP, true, false, "mov_text"},
      {"webm", AV_CODEC_ID_ASS, true, false, "webvtt"},
      {"mp4", AV_CODEC_ID_HDMV_PGS_SUBTITLE, false, false, ""},
      {"webm", AV_CODEC_ID_DVD_SUBTITLE, false, false, ""},
      {"mpegts", AV_CODEC_ID_SUBRIP, false, false, ""},
      {"avi", AV_CODEC_ID_SUBRIP, false, false, ""},
      {"mp3", AV_CODEC_ID_ASS, false, false, ""},
  };
  for (const Case& c : cases) {
    // Looks the muxer up by its short name, with no file name or MIME type involved.
    const AVOutputFormat* format = lav::av_guess_format(c.format, nullptr, nullptr);
    ASSERT_NE(format, nullptr) << c.format;
    const TSubtitleRoute route = RouteSubtitle(*format, c.source);
    const std::string label = std::string(c.format) + " " + lav::avcodec_get_name(c.source);
    EXPECT_EQ(route.Kept, c.kept) << label;
    EXPECT_EQ(route.Copy, c.copy) << label;
    // Encoders are compared by codec id, not by name, so two encoder names for the same codec both
    // satisfy the row.
    if (c.kept && !c.copy) {
      const AVCodec* encoder = lav::avcodec_find_encoder_by_name(route.Encoder.c_str());
      ASSERT_NE(encoder, nullptr) << label;
      EXPECT_EQ(lav::avcodec_find_encoder_by_name(c.encoder)->id, encoder->id) << label;
    }
  }
  const AVOutputFormat* ts = lav::av_guess_format("mpegts", nullptr, nullptr);
  // The reason names the format as TS even though the path ends in .part.
  EXPECT_EQ(SubtitleLossReason(*ts, "/x/a.ts.part", AV_CODEC_ID_SUBRIP), "TS has no subtitles");
  EXPECT_EQ(
      SubtitleLossReason(*lav::av_guess_format("mp4", nullptr, nullptr), "b.mp4", AV_CODEC_ID_DVD_SUBTITLE),
      "MP4 cannot hold picture subtitles");
  // A count of 1 gives the singular "track"; the subtitles_mp3_told case shows the plural "2
  // subtitle tracks".
  EXPECT_EQ(SubtitlesNotKeptText(1, "OGG has no subtitles"),
            "1 subtitle track not kept: OGG has no subtitles");
}
