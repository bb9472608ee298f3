// A profile saved into User.ini converts with the settings it was saved with, after the
// catalogue has read it back.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "common/main_thread.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/user_profile_writer.h"
#include "core/jobs/job_queue.h"
#include "engine/ffmpeg_loader.h"
#include "support/entry_conversion.h"
#include "support/test_paths.h"

namespace {

// Reads codec, size, frame rate and sound fields of the file's first stream of the given type ("v"
// or "a"). A failed ffprobe run gives an empty map, so the later at() calls throw and fail the
// test.
std::map<std::string, std::string> StreamFacts(const std::string& file, const char* type) {
  std::string text;
  std::map<std::string, std::string> fields;
  if (vmtest::Run(std::string("ffprobe -v error -select_streams ") + type +
                      ":0 -show_entries stream=codec_name,width,height,r_frame_rate,sample_rate,channels "
                      "-of default=nw=1 '" +
                      file + "'",
                  &text) != 0)
    return fields;
  std::istringstream lines(text);
  // Each line is split at its first '=', so a value that itself holds '=' stays whole.
  for (std::string line; std::getline(lines, line);)
    if (const auto eq = line.find('='); eq != std::string::npos)
      fields[line.substr(0, eq)] = line.substr(eq + 1);
  return fields;
}

TEST(SavedProfileConversion, ConvertsWithTheSavedSettings) {
  vm::MainThread();
  std::string error;
  ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
  const std::string dir = vmtest::ScratchDir("saved-profile");
  const std::string format = vmtest::ProgramDir() + "format.dat";
  vm::TProfileCatalogue builtIn;
  // User.ini lives in the scratch folder, so the profile saved below goes there and not next to
  // the program.
  ASSERT_TRUE(builtIn.Load(format, dir + "User.ini"));
  int base = -1;  // an MP4 profile with H.264
  // Only built-in profiles are searched, and the first MP4 profile with libx264 is used as the
  // base.
  for (int i = 0; i <= builtIn.LastBuiltinProfile() && base < 0; ++i) {
    const vm::TFormat& p = builtIn.FormatList()[static_cast<std::size_t>(i)];
    if (p.Extension == ".mp4" && p.VideoEncoder == "libx264") base = i;
  }
  ASSERT_GE(base, 0);

  const std::string source =
      vmtest::Generate("saved-profile-source.mkv",
                       "-f lavfi -i testsrc=duration=1:size=320x240:rate=25 -f lavfi -i "
                       "sine=duration=1:sample_rate=48000 -ac 2 -c:v ffv1 -c:a pcm_s16le");
  vm::TTree entry;
  entry.ID = 7;
  entry.FilePath = entry.OutputBase = source;
  entry.HasVideo = entry.HasAudio = true;
  entry.SourceWidth = 320;
  entry.SourceHeight = 240;
  entry.Duration = 1'000'000;
  entry.Volume = -1;
  vm::ApplyProfileToEntry(entry, builtIn.FormatList()[static_cast<std::size_t>(base)], base);
  // Settings of its own, as the settings window gives them; the size a box below the source's.
  entry.Width = 240;
  entry.Height = 180;
  entry.FrameRate = 23.976;
  entry.SampleRate = 32000;
  entry.Channels = 1;
  entry.AudioBitrate = 64000;
  vm::TIniFile userIni(dir + "User.ini");
  ASSERT_TRUE(vm::SaveUserProfile(userIni, entry, "Small MP4"));

  vm::TProfileCatalogue catalogue;
  ASSERT_TRUE(catalogue.Load(format, dir + "User.ini"));
  const int saved = catalogue.IndexOfName("Small MP4");
  // A profile read from User.ini is placed directly after the last built-in profile.
  ASSERT_EQ(saved, catalogue.LastBuiltinProfile() + 1);
  vm::TTree fresh = entry;
  // Applying the profile that was read back gives the copy the settings taken from User.ini.
  vm::ApplyProfileToEntry(fresh, catalogue.FormatList()[static_cast<std::size_t>(saved)], saved);

  const auto run = vmtest::ConvertEntry(fresh, dir);
  ASSERT_EQ(run.Problem(), "");
  const vm::TOutputOptions& record = run.Output;

  const auto video = StreamFacts(record.FileName, "v");
  EXPECT_EQ(video.at("codec_name"), "h264");
  EXPECT_EQ(video.at("width"), "240");
  EXPECT_EQ(video.at("height"), "180");
  // A rate of 23.976 is written as the standard NTSC film rate, 24000/1001.
  EXPECT_EQ(video.at("r_frame_rate"), "24000/1001");
  const auto audio = StreamFacts(record.FileName, "a");
  EXPECT_EQ(audio.at("sample_rate"), "32000");
  EXPECT_EQ(audio.at("channels"), "1");
}

}  // namespace
