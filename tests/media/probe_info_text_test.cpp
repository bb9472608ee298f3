/*
 * Checks the information text built by TAVProbe::GetInfoText and the two helpers behind it,
 * RateText and MetadataBlock. The text is split into CR LF lines by the fixture's Lines and
 * compared with fixed strings, or with ffprobe's and the file system's figures where a value
 * depends on the encoder or on file size. After picks a value out of the text by label and end
 * mark the way its readers do, so renaming a label or changing a separator breaks those readers as
 * well as these tests.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text_format.h"
#include "engine/av_entry_points.h"
#include "media/av_probe.h"
#include "media/info_text.h"
#include "probe_fixture.h"

using namespace vm;
using namespace probetest;

namespace {

// Must match the probe's File Size line exactly: 3072 bytes gives "3.00 KB".
std::string KB(const std::string& file) {
  return Format("%.2f KB", static_cast<double>(std::filesystem::file_size(file)) / 1024);
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning void;
// a failed open is reported and the text is still returned.
std::string InfoText(const std::string& file, const std::string& format = "") {
  TAVProbe probe;
  EXPECT_TRUE(probe.Open(file, format)) << probe.LastError();
  return probe.GetInfoText();
}

// The text after the first label, up to the end mark, as the information window reads it.
std::string After(const std::string& text, const std::string& label, const std::string& end) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return "<none>";
  const std::size_t from = at + label.size();
  // When the end mark is missing, find gives npos and substr takes the rest of the text;
  // "Duration: 00:00:02.000\r\n" with end "\r" yields "00:00:02.000".
  return text.substr(from, text.find(end, from) - from);
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  // rfind starting at position 0 can only match at the start, so this is a prefix test without
  // scanning the whole string.
  return s.rfind(prefix, 0) == 0;
}
bool EndsWith(const std::string& s, const std::string& suffix) {
  // The size check comes first so that the subtraction cannot wrap for a suffix longer than the
  // string.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

using ProbeInfoTextTest = ProbeTest;

TEST_F(ProbeInfoTextTest, VideoAndAudioFile) {
  const std::string file = VideoAudioClip();
  const std::string text = InfoText(file);
  const std::vector<std::string> lines = Lines(text);
  // Seven header lines, the metadata heading and at least the title and both stream lines must be
  // present before indexing.
  ASSERT_GE(lines.size(), 12u) << text;
  EXPECT_EQ(lines[0], "File Name: " + file);
  EXPECT_EQ(lines[1], "Format Name: mov,mp4,m4a,3gp,3g2,mj2");
  EXPECT_EQ(lines[2], "Format Long Name: QuickTime / MOV");
  EXPECT_EQ(lines[3], "File Size: " + KB(file));
  EXPECT_EQ(lines[4], "Duration: 00:00:02.000");
  EXPECT_EQ(lines[5], "StartTime: 0.000000");
  std::string bitRate;
  vmtest::Run("ffprobe -v error -show_entries format=bit_rate -of default=nw=1:nk=1 '" + file + "'",
              &bitRate);
  // ffprobe gives bit/s and the probe shows whole kb/s by integer division: 123456 becomes "123
  // kb/s".
  EXPECT_EQ(lines[6], "Bit Rate: " + std::to_string(std::stoll(bitRate) / 1000) + " kb/s");
  EXPECT_EQ(lines[7], "Metadata:");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  title           : Probe_Clip"), lines.end()) << text;
  // The audio track's language tag shows only as "(eng)" in its stream line, never as a metadata
  // entry.
  EXPECT_EQ(text.find("language"), std::string::npos) << "language shows only in the stream line";

  const auto video =
      std::find_if(lines.begin(), lines.end(), [](auto& l) { return StartsWith(l, "Stream #0"); });
  const auto audio =
      std::find_if(lines.begin(), lines.end(), [](auto& l) { return StartsWith(l, "Stream #1"); });
  ASSERT_NE(video, lines.end());
  ASSERT_NE(audio, lines.end());
  EXPECT_LT(video, audio);
  // A stream line reads index, container id in hex in brackets, language in parentheses ("und"
  // when untagged), time base, then kind and codec.
  EXPECT_TRUE(StartsWith(*video, "Stream #0[0x1](und), 1/12800: Video: mpeg4 ")) << *video;
  EXPECT_TRUE(EndsWith(*video, ", 25 fps, 25 tbr, 12800 tbn, StartTime: 0.000000, Duration: 00:00:02.000"))
      << *video;
  // Stream metadata is indented two spaces under its stream line.
  EXPECT_EQ(*(video + 1), "  Metadata:");
  EXPECT_TRUE(StartsWith(*audio, "Stream #1[0x2](eng), 1/44100: Audio: aac ")) << *audio;
  EXPECT_TRUE(EndsWith(*audio, ", StartTime: 0.000000, Duration: 00:00:02.000")) << *audio;

  // What the conversion list and the information window take from it.
  EXPECT_EQ(After(text, "Duration: ", "\r"), "00:00:02.000");
  EXPECT_EQ(After(text, "File Size: ", "\r"), KB(file));
  // Ending at the first comma keeps the codec name with its profile and tag, which is what a
  // reader gets by cutting there.
  EXPECT_EQ(After(text, "Video: ", ","), "mpeg4 (Simple Profile) (mp4v / 0x7634706D)");
  EXPECT_EQ(After(text, "Audio: ", ","), "aac (LC) (mp4a / 0x6134706D)");
}

// Three files with one stream each: the wav shows no StartTime line, the mkv's stream has no
// duration of its own, and the raw stream knows no duration or bit rate at all and shows no fps.
TEST_F(ProbeInfoTextTest, AudioOnlyVideoOnlyAndUnknownDuration) {
  const struct {
    std::string file;
    std::vector<std::string> head;  // the lines after File Name, Format Name, Format Long Name
    std::string streamStart, streamEnd;
  } cases[] = {
      {AudioOnlyClip(),
       {"File Size: " + KB(AudioOnlyClip()), "Duration: 00:00:01.000", "Bit Rate: 128 kb/s", "Metadata:"},
       "Stream #0, 1/8000: Audio: pcm_s16le ",
       ", 8000 Hz, 1 channels, s16, 128 kb/s, Duration: 00:00:01.000"},
      {VideoOnlyClip(),
       {"File Size: " + KB(VideoOnlyClip()), "Duration: 00:00:01.000", "StartTime: 0.000000"},
       "Stream #0(fre), 1/1000: Video: mpeg4 ",
       ", 10 fps, 10 tbr, 1k tbn, StartTime: 0.000000, Duration: N/A"},
      {RawVideoStream(),
       {"File Size: " + KB(RawVideoStream()), "Duration: N/A", "StartTime: 0.000000", "Bit Rate: N/A"},
       "Stream #0, 1/1200000: Video: mpeg4 ",
       ", 10 tbr, 1200k tbn, StartTime: 0.000000, Duration: N/A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = InfoText(c.file);
    const std::vector<std::string> lines = Lines(text);
    // More lines than the header being checked, so at least one stream line follows it.
    ASSERT_GT(lines.size(), 3 + c.head.size()) << text;
    EXPECT_EQ(lines[0], "File Name: " + c.file);
    // The head is compared from the fourth line, past File Name, Format Name and Format Long Name.
    for (std::size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(lines[3 + i], c.head[i]) << text;
    const auto stream =
        std::find_if(lines.begin(), lines.end(), [](auto& l) { return StartsWith(l, "Stream #"); });
    ASSERT_NE(stream, lines.end()) << text;
    EXPECT_TRUE(StartsWith(*stream, c.streamStart)) << *stream;
    EXPECT_TRUE(EndsWith(*stream, c.streamEnd)) << *stream;
    // No second stream line may appear in a single-stream file.
    EXPECT_EQ(text.find("Stream #1"), std::string::npos);
  }
}

// Where there is a choice of audio track, each is named last, as the command line counts them.
TEST_F(ProbeInfoTextTest, SeveralAudioTracksAreListedLast) {
  // Two flac tracks: the first mono, English and not default, the second stereo, untagged and
  // default.
  const std::string tracks =
      vmtest::Generate("probe-two-tracks.mka",
                       "-f lavfi -i sine=duration=0.5 -f lavfi -i "
                       "'aevalsrc=0.1*sin(440*t)|0.1*sin(660*t):d=0.5' -map 0 -map 1 "
                       "-c:a flac -metadata:s:a:0 language=eng -disposition:a:0 0 -disposition:a:1 default");
  const struct {
    std::string file;
    std::vector<std::string> tail;  // the last lines
  } cases[] = {
      {tracks, {"Audio Track 1: eng, 1 channel", "Audio Track 2: und, 2 channels, default"}},
      {VideoAudioClip(), {}},
      {AudioOnlyClip(), {}},
  };
  for (const auto& c : cases) {
    const std::string text = InfoText(c.file);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GT(lines.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(c.tail.size()), lines.end()),
              c.tail)
        << text;
    // "Audio Track" lines appear exactly when a tail is expected, so a file with one audio track
    // lists none.
    EXPECT_EQ(text.find("Audio Track") == std::string::npos, c.tail.empty()) << text;
  }
}

// Streams of a program are listed under it, the others after it.
TEST_F(ProbeInfoTextTest, ProgramsListTheirStreams) {
  const std::string file =
      vmtest::Generate("probe-program.ts",
                       "-f lavfi -i testsrc=duration=1:size=64x48:rate=10 -f lavfi -i sine=duration=1 -c:v "
                       "mpeg2video -c:a mp2 "
                       "-metadata service_provider=Vidmoor -metadata service_name=Clips");
  const std::vector<std::string> lines = Lines(InfoText(file));
  // The program line joins provider and service name with "@".
  const auto program = std::find(lines.begin(), lines.end(), "Program 1 Vidmoor@Clips");
  ASSERT_NE(program, lines.end());
  EXPECT_EQ(*(program + 1), "  Metadata:");
  // Skips the program's metadata entries, indented four spaces, to reach the first line after the
  // block.
  auto next = program + 2;
  while (next != lines.end() && StartsWith(*next, "    ")) ++next;
  ASSERT_NE(next, lines.end());
  // The video stream comes right after its program, with its transport id 0x100.
  EXPECT_TRUE(StartsWith(*next, "Stream #0[0x100], 1/90000: Video: mpeg2video")) << *next;
  // A stream listed under a program is not listed again after it.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return StartsWith(l, "Stream #0"); }), 1);
}

// From these cases: 30000/1001 rounds to two decimals as 29.97, whole rates print without
// decimals, 12800 stays whole while 90000 and 1200000 shorten to "90k" and "1200k", and a zero
// numerator or denominator gives an empty string with no ", ".
TEST_F(ProbeInfoTextTest, RateTexts) {
  const struct {
    AVRational rate;
    const char* text;
  } cases[] = {{{30000, 1001}, ", 29.97 fps"},
               {{24000, 1001}, ", 23.98 fps"},
               {{25, 1}, ", 25 fps"},
               {{12800, 1}, ", 12800 fps"},
               {{90000, 1}, ", 90k fps"},
               {{1200000, 1}, ", 1200k fps"},
               {{0, 1}, ""},
               {{1, 0}, ""}};
  for (const auto& c : cases) EXPECT_EQ(RateText(c.rate, "fps"), c.text) << c.rate.num << "/" << c.rate.den;
}

// Entry keys are padded to 16 characters, the heading takes the given indent and entries two more;
// an empty dictionary, or one holding only language, gives no heading at all.
TEST_F(ProbeInfoTextTest, MetadataBlocks) {
  const struct {
    std::vector<std::pair<const char*, const char*>> entries;
    std::string indent;
    std::string text;
  } cases[] = {
      {{}, "", ""},
      {{{"language", "eng"}}, "  ", ""},
      {{{"language", "eng"}, {"title", "A"}}, "  ", "  Metadata:\r\n    title           : A\r\n"},
      {{{"TPE1", "Someone"}, {"TYER", "1999"}, {"XYZ", "v"}},
       "",
       "Metadata:\r\n  artist          : Someone\r\n  year            : 1999\r\n  XYZ             : v\r\n"},
      {{{"TIT2", "x"}, {"tit2", "y"}}, "", "Metadata:\r\n  title           : x\r\n  tit2            : y\r\n"},
  };
  for (const auto& c : cases) {
    AVDictionary* dict = nullptr;
    // Distinct case kept as distinct keys.
    for (const auto& [key, value] : c.entries) lav::av_dict_set(&dict, key, value, AV_DICT_MATCH_CASE);
    EXPECT_EQ(MetadataBlock(dict, c.indent), c.text);
    // The dictionary starts null, so av_dict_set allocates it, and it must be freed again for each
    // case.
    lav::av_dict_free(&dict);
  }
}
