// A source stream that already is what the profile makes is copied packet for packet; one the
// entry changes (crop), one above the profile's rates, or any when copying is off, is converted.
#include <gtest/gtest.h>

#include <sstream>

#include "common/main_thread.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/profile_catalogue.h"
#include "core/jobs/output_check.h"
#include "engine/ffmpeg_loader.h"
#include "support/entry_conversion.h"
#include "support/test_paths.h"

namespace {

// Two seconds of small H.264/AAC, far inside the MP4 profile's 1280x720 box and rates.
std::string FittingSource() {
  return vmtest::Generate("fit-h264-aac-2s.mp4",
                          "-f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i "
                          "sine=duration=2:sample_rate=48000 -ac 2 -c:v libx264 -preset ultrafast -b:v 300k "
                          "-pix_fmt yuv420p -c:a aac -b:a 96k");
}

// Size and checksum of each packet of the file's first stream of that kind ("v", "a").
std::string PacketSums(const std::string& file, const char* kind) {
  std::string text;
  if (vmtest::Run("ffmpeg -v error -i '" + file + "' -map 0:" + kind + ":0 -c copy -f framemd5 -", &text) !=
      0)
    return "(unreadable)";
  std::istringstream lines(text);
  std::string sums;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    // stream, dts, pts, duration, size, hash, then any side data: the timing and the side
    // data (samples to skip at a cut) belong to the container.
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 6 && std::getline(fields, field, ','); ++i)
      if (i >= 4) sums += field;
    sums += "\n";
  }
  return sums;
}

struct TCopyCase {
  const char* name;
  void (*change)(vm::TTree&);
  bool videoCopied, audioCopied;
  bool quickClip = false;  // clip mode "Speed"
  std::int64_t length = 2'000'000;
};

class StreamCopyConversionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vm::MainThread();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs | vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
};

TEST_F(StreamCopyConversionTest, CopiesWhatFitsAndConvertsTheRest) {
  vm::TProfileCatalogue catalogue;
  ASSERT_TRUE(
      catalogue.Load(vmtest::ProgramDir() + "format.dat", vmtest::ProgramDir() + "test-work/no-User.ini"));
  const int index = catalogue.IndexOfName("MP4 - H.264/AAC (1280x720)");
  ASSERT_TRUE(catalogue.IsValidIndex(index));
  const std::string source = FittingSource();
  const std::string sourceVideo = PacketSums(source, "v");
  const std::string sourceAudio = PacketSums(source, "a");
  ASSERT_FALSE(sourceVideo.empty());

  const TCopyCase cases[] = {
      {"the profile's default", [](vm::TTree&) {}, true, true},
      {"crop",
       [](vm::TTree& e) {
         e.CropOn = true;
         e.EdgeLeft = 16, e.EdgeTop = 16, e.EdgeRight = 304, e.EdgeBottom = 224;
       },
       false, true},
      {"rates above the profile's", [](vm::TTree& e) { e.VideoBitrate = 100000, e.AudioBitrate = 32000; },
       false, false},
      {"copying off", [](vm::TTree& e) { e.CopyStreams = 0; }, false, false},
      // The copy starts at the key frame at 0; the lead-in before the clip lies before zero.
      {"quick clip", [](vm::TTree& e) { e.ClipOn = true, e.ClipStart = 1'000'000, e.ClipEnd = 2'000'000; },
       true, true, true, 1'000'000},
  };
  for (const TCopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    vm::TTree entry;
    entry.ID = 7;
    entry.ProfileName = entry.State = "---";
    entry.Volume = -1;
    entry.HasAudio = entry.HasVideo = true;
    entry.FilePath = entry.OutputBase = source;
    entry.SourceWidth = 320;
    entry.SourceHeight = 240;
    entry.Duration = 2'000'000;
    vm::ApplyProfileToEntry(entry, catalogue.FormatList()[static_cast<std::size_t>(index)], index);
    c.change(entry);

    const auto run = vmtest::ConvertEntry(entry, vmtest::ScratchDir("stream_copy"), !c.quickClip);
    ASSERT_EQ(run.Problem(), "");
    const std::string output = run.Output.FileName;
    EXPECT_EQ(run.Output.VideoCodec == "copy", c.videoCopied) << run.Output.VideoCodec;
    EXPECT_EQ(run.Output.AudioCodec == "copy", c.audioCopied) << run.Output.AudioCodec;
    EXPECT_EQ(PacketSums(output, "v") == sourceVideo, c.videoCopied);
    const std::string audio = PacketSums(output, "a");
    if (c.quickClip) {
      // The sound from the seek on: a run of the source's own packets.
      EXPECT_NE(sourceAudio.find(audio), std::string::npos);
      EXPECT_GT(audio.size(), sourceAudio.size() / 3);
    } else {
      EXPECT_EQ(audio == sourceAudio, c.audioCopied);
    }
    // Copied or not, the output lasts as long as the source: the run's check passes it.
    std::string error;
    EXPECT_NEAR(vm::TOutputCheck::MeasureDuration(output, error), c.length, 100'000) << error;
  }
}

}  // namespace
