// The catalogue's guarantee: every built-in profile converts a short clip, through the job
// builder and the engine, into the container, codecs and frame size it promises, with video
// that devices play (8-bit 4:2:0) even from 4:2:2 and 10-bit sources.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "common/main_thread.h"
#include "core/catalogue/apply_profile.h"
#include "core/jobs/job_queue.h"
#include "core/jobs/output_picture.h"
#include "core/jobs/part_file.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "engine/options/codec_compat.h"
#include "support/entry_conversion.h"
#include "support/test_paths.h"

namespace {

const vm::TProfileCatalogue& Catalogue() {
  static const vm::TProfileCatalogue catalogue = [] {
    vm::TProfileCatalogue c;
    // The built-in profiles only: no user profiles of whoever ran the program here.
    c.Load(vmtest::ProgramDir() + "format.dat", vmtest::ProgramDir() + "test-work/no-User.ini");
    return c;
  }();
  return catalogue;
}

struct TFacts {
  std::string format, video, audio, pixelFormat;
  int width = 0, height = 0;
  std::string videoTag, frameRate;  // frameRate as "num/den"
  int sampleRate = 0, channels = 0;
};

double RateValue(const std::string& fraction) {
  const std::size_t slash = fraction.find('/');
  const double den = slash == std::string::npos ? 1 : std::atof(fraction.c_str() + slash + 1);
  return den > 0 ? std::atof(fraction.c_str()) / den : 0;
}

TFacts Probe(const std::string& file) {
  std::string text;
  TFacts f;
  // One line per stream and one for the container: "key=value|key=value".
  if (vmtest::Run(
          "ffprobe -v error -show_entries format=format_name:stream=codec_type,codec_name,width,height,"
          "pix_fmt,codec_tag_string,r_frame_rate,sample_rate,channels -of compact=p=0 '" +
              file + "'",
          &text) != 0)
    return f;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::map<std::string, std::string> fields;
    std::istringstream parts(line);
    for (std::string part; std::getline(parts, part, '|');)
      if (const auto eq = part.find('='); eq != std::string::npos)
        fields[part.substr(0, eq)] = part.substr(eq + 1);
    if (fields.count("format_name")) f.format = fields["format_name"];
    if (fields["codec_type"] == "video" && f.video.empty()) {
      f.video = fields["codec_name"];
      f.width = std::atoi(fields["width"].c_str());
      f.height = std::atoi(fields["height"].c_str());
      f.pixelFormat = fields["pix_fmt"];
      f.videoTag = fields["codec_tag_string"];
      f.frameRate = fields["r_frame_rate"];
    }
    if (fields["codec_type"] == "audio" && f.audio.empty()) {
      f.audio = fields["codec_name"];
      f.sampleRate = std::atoi(fields["sample_rate"].c_str());
      f.channels = std::atoi(fields["channels"].c_str());
    }
  }
  return f;
}

// The codec the file should hold: the named encoder's (in today's name), or the container's
// default when the record names none.
std::string ExpectedCodec(const std::string& named, bool video, const vm::TOutputOptions& r) {
  if (!named.empty()) {
    const AVCodec* encoder = lav::avcodec_find_encoder_by_name(vm::CurrentCodecName(named).c_str());
    return encoder ? lav::avcodec_get_name(encoder->id) : "unknown encoder " + named;
  }
  const AVOutputFormat* format = lav::av_guess_format(r.FileFormat.empty() ? nullptr : r.FileFormat.c_str(),
                                                      vm::ShownFileName(r.FileName).c_str(), nullptr);
  if (!format) return "no container";
  const AVCodecID id = video ? format->video_codec : format->audio_codec;
  return id == AV_CODEC_ID_NONE ? "" : lav::avcodec_get_name(id);
}

std::string ExpectedContainer(const std::string& fileExt) {
  static const std::map<std::string, std::string> kFormats = {
      {".3gp", "mov,mp4,m4a,3gp,3g2,mj2"},
      {".3g2", "mov,mp4,m4a,3gp,3g2,mj2"},
      {".mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
      {".mov", "mov,mp4,m4a,3gp,3g2,mj2"},
      {".gif", "gif"},
      {".m4a", "mov,mp4,m4a,3gp,3g2,mj2"},
      {".avi", "avi"},
      {".flv", "flv"},  // keep one per line
      {".wmv", "asf"},
      {".asf", "asf"},
      {".wma", "asf"},
      {".mpg", "mpeg"},
      {".mkv", "matroska,webm"},
      {".webm", "matroska,webm"},
      {"_rv10.rm", "rm"},
      {"_rv20.rm", "rm"},
      {".ogg", "ogg"},
      {".opus", "ogg"},
      {".mp3", "mp3"},
      {".mp2", "mp3"},  // the probe reads layer II files as mp3
      {".aac", "aac"},
      {".wav", "wav"},
      {".ac3", "ac3"},
      {".flac", "flac"}};
  const auto it = kFormats.find(fileExt);
  return it == kFormats.end() ? "(no container known for " + fileExt + ")" : it->second;
}

class CatalogueConversionTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    vm::MainThread();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  }
};

TEST_P(CatalogueConversionTest, ConvertsIntoWhatTheProfileSays) {
  ASSERT_TRUE(Catalogue().IsValidIndex(GetParam())) << Catalogue().LastError();
  const vm::TFormat& profile = Catalogue().FormatList()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(profile.Name);

  // Studio and camera formats the profile's encoder could keep but devices cannot play.
  std::vector<std::string> sources;
  if (profile.HasVideo()) {
    for (const char* format : {"yuv422p", "yuv420p10le"})
      sources.push_back(vmtest::Generate(std::string("jobs-catalogue-") + format + ".mkv",
                                         "-f lavfi -i testsrc=duration=1:size=320x240:rate=15 -f lavfi -i "
                                         "sine=duration=1:sample_rate=44100 -ac 2 -c:v ffv1 -pix_fmt " +
                                             std::string(format) + " -c:a pcm_s16le"));
  } else {
    sources.push_back(
        vmtest::Generate("jobs-catalogue-tone.wav", "-f lavfi -i sine=duration=1:sample_rate=44100 -ac 2"));
  }
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    vm::TTree entry;
    entry.ID = 100 + GetParam();
    entry.ProfileName = entry.State = "---";
    entry.Volume = -1;
    entry.HasAudio = true;
    entry.FilePath = source;
    if (profile.HasVideo()) {
      entry.HasVideo = true;
      entry.SourceWidth = 320;
      entry.SourceHeight = 240;
    }
    entry.OutputBase = entry.FilePath;
    entry.Duration = 1'000'000;
    ASSERT_TRUE(vm::ProfileSuitsEntry(entry, profile));
    vm::ApplyProfileToEntry(entry, profile, GetParam());
    entry.CopyStreams = 0;  // the profile's own encoders are what is checked here

    const auto run =
        vmtest::ConvertEntry(entry, vmtest::ScratchDir("catalogue_" + std::to_string(GetParam())));
    ASSERT_EQ(run.Problem(), "");
    ASSERT_EQ(run.Ends.size(), 2u);
    ASSERT_TRUE(run.Ends[0].Finished);
    const vm::TOutputOptions& record = run.Output;

    const TFacts facts = Probe(record.FileName);
    EXPECT_EQ(facts.format, ExpectedContainer(record.FileExt)) << record.FileName;
    EXPECT_EQ(facts.audio, ExpectedCodec(record.AudioCodec, false, record));
    if (profile.HasVideo() && !record.DisableVideo) {
      EXPECT_EQ(facts.video, ExpectedCodec(record.VideoCodec, true, record));
      // Fixed frames are met with bars; the 320x240 source fits every other profile's box as it is.
      const bool exact = vm::NeedsExactFrame(entry, record, record.FileExt);
      EXPECT_EQ(facts.width, exact ? profile.Width : 320);
      EXPECT_EQ(facts.height, exact ? profile.Height : 240);
      // An animated picture keeps its palette; everything else plays on phones and browsers.
      if (record.FileExt != ".gif") {
        EXPECT_TRUE(facts.pixelFormat == "yuv420p" || facts.pixelFormat == "yuvj420p") << facts.pixelFormat;
      }
      // The source's 15 frame/s unless the profile has a rate of its own.
      const double rate = profile.Frame_Rate > 0 ? profile.Frame_Rate : 15;
      EXPECT_NEAR(RateValue(facts.frameRate), rate, rate * 0.002) << facts.frameRate;
      if (facts.video == "hevc" && (record.FileExt == ".mp4" || record.FileExt == ".mov")) {
        EXPECT_EQ(facts.videoTag, "hvc1");  // what Apple's players open
      }
      if (record.VideoCodec == "h263") {
        // Phone audio: AMR-NB when the libraries have it, AAC in its place otherwise.
        const bool amr = lav::avcodec_find_encoder_by_name("libopencore_amrnb") != nullptr;
        EXPECT_EQ(facts.audio, amr ? "amr_nb" : "aac");
        EXPECT_EQ(facts.sampleRate, 8000);
        EXPECT_EQ(facts.channels, 1);
      }
    } else {
      EXPECT_EQ(facts.video, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, CatalogueConversionTest,
                         ::testing::Range(0, std::max(1, Catalogue().Count())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = std::to_string(info.param);
                           if (Catalogue().IsValidIndex(info.param))
                             for (char c :
                                  Catalogue().FormatList()[static_cast<std::size_t>(info.param)].Name)
                               name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
