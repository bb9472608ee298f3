// Which source audio tracks an output takes, and the levels its channels get.
#include <ostream>
#include <string>
#include <vector>

#include "engine/audio_tracks.h"
#include "support/audio_levels.h"
#include "support/test_paths.h"
#include "transcode_fixture.h"

using namespace vm;
using namespace vmtest;

namespace {

// Two mono tones far apart in level: eng at -20 dBFS, fre at -6 dBFS (marked default).
std::string TwoTracks() {
  return Generate("audio-two-tracks.mkv",
                  "-f lavfi -i 'aevalsrc=0.1*sin(2*PI*440*t):s=44100:d=2' -f lavfi -i "
                  "'aevalsrc=0.5*sin(2*PI*1000*t):s=44100:d=2' -map 0 -map 1 -c:a flac "
                  "-metadata:s:a:0 language=eng -metadata:s:a:1 language=fre -disposition:a:0 0 "
                  "-disposition:a:1 default");
}

// Every channel of a 5.1 tone at -3 dBFS, in phase: a plain downmix adds them up.
std::string Surround() {
  return Generate("audio-tone-5.1.mkv",
                  "-f lavfi -i 'aevalsrc=0.7079*sin(2*PI*440*t):s=48000:d=2:c=5.1' -c:a flac");
}

std::string StreamLanguages(const std::string& file) {
  std::string out;
  Run("ffprobe -v error -select_streams a -show_entries stream_tags=language -of csv=p=0 '" + file + "'",
      &out);
  return out;
}

struct TrackCase {
  const char* name;
  bool surround;  // else the two-track source
  int track;      // TOutputOptions::AudioTrack
  const char* extension;
  const char* codec;
  std::vector<int> sourceTracks;  // output audio stream k carries this source track (1-based); 0: downmix
  const char* languages;          // ffprobe's, one a line; "" not asked (MP3 keeps none)
};

void PrintTo(const TrackCase& c, std::ostream* os) {
  *os << c.name;
}

const TrackCase kTrackCases[] = {
    // Mono into stereo keeps its level in both channels on the AAC and the MP3 path.
    {"default_track_mp3", false, kDefaultAudioTrack, "mp3", "libmp3lame", {2}, ""},
    {"first_track_aac", false, 1, "mp4", "aac", {1}, "eng\n"},
    {"second_track_aac", false, 2, "m4a", "aac", {2}, "fre\n"},
    {"all_tracks_mkv", false, kAllAudioTracks, "mkv", "aac", {1, 2}, "eng\nfre\n"},
    // 5.1 into stereo without clipping, the same on both paths.
    {"downmix_aac", true, kDefaultAudioTrack, "mp4", "aac", {0}, ""},
    {"downmix_mp3", true, kDefaultAudioTrack, "mp3", "libmp3lame", {0}, ""},
};

class AudioTrackTable : public TranscodeTest, public ::testing::WithParamInterface<TrackCase> {};

}  // namespace

TEST_P(AudioTrackTable, TakesTheChosenTracksAtTheirLevel) {
  const TrackCase& c = GetParam();
  const std::string source = c.surround ? Surround() : TwoTracks();
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = Out(std::string("out.") + c.extension);
  o.AudioCodec = c.codec;
  o.AudioChannels = 2;
  o.AudioTrack = c.track;
  const TRunResult r = Convert(source, o);
  ASSERT_NE(r.Task(0), nullptr);
  ASSERT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  if (*c.languages) {
    EXPECT_EQ(StreamLanguages(o.FileName), c.languages);
  }
  for (std::size_t k = 0; k < c.sourceTracks.size(); ++k) {
    const std::vector<TChannelLevel> out = AudioLevels(o.FileName, static_cast<int>(k));
    ASSERT_EQ(out.size(), 2u) << "stream " << k;
    if (c.sourceTracks[k] == 0) {
      for (const TChannelLevel& l : out) {
        EXPECT_LE(l.peak, 0.0);
        EXPECT_GT(l.peak, -6.0);  // a downmix, not silence
      }
      continue;
    }
    const std::vector<TChannelLevel> in = AudioLevels(source, c.sourceTracks[k] - 1);
    ASSERT_EQ(in.size(), 1u);
    for (const TChannelLevel& l : out) EXPECT_NEAR(l.rms, in[0].rms, 0.5) << "stream " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, AudioTrackTable, ::testing::ValuesIn(kTrackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranscodeTest, AMissingAudioTrackFailsWithItsNumber) {
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = Out("out.mp3");
  o.AudioTrack = 3;
  const TRunResult r = Convert(TwoTracks(), o);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_TRUE(r.Task(0)->Exception);
  EXPECT_EQ(r.Task(0)->ExceptionMsg, "The source has no audio track 3");
}
