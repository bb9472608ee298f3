/*
 * Tests the catalogue helpers between profiles and entries. They cover the texts shown in the
 * setting lists, and reading those texts back into values, where an unusable text keeps the old
 * value. They also cover the estimated output size from bit rates and duration, applying a
 * catalogue profile to several entries, and the list choices offered for one entry.
 */
#include <gtest/gtest.h>

#include "common/text_format.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/entry_settings.h"
#include "core/catalogue/estimated_size.h"
#include "core/catalogue/item_texts.h"
#include "core/catalogue/quick_setting_values.h"
#include "support/test_paths.h"

namespace {

TEST(ItemTexts, MatchTheCatalogueLists) {
  EXPECT_EQ(vm::FrameSizeText(176, 144), "176*144");
  // 256999 bit/s is cut down, not rounded, to 256 kbps.
  EXPECT_EQ(vm::VideoBitrateText(256999), "256 kbps");
  EXPECT_EQ(vm::FrameRateText(15), "15 fps");
  EXPECT_EQ(vm::FrameRateText(29970 / 1000.0), "29.97 fps");
  // Frame rates keep only the decimals they need: 15, 29.97, 23.976.
  EXPECT_EQ(vm::FrameRateText(23976 / 1000.0), "23.976 fps");
  EXPECT_EQ(vm::FrameRateText(0), "Auto");  // the source's rate
  EXPECT_EQ(vm::FrameRateText(-1), "Auto");
  EXPECT_EQ(vm::AudioBitrateText(128000), "128 kbps");
  // Unlike video bit rates, audio bit rates keep a fraction: 12200 is 12.2 kbps.
  EXPECT_EQ(vm::AudioBitrateText(12200), "12.2 kbps");
  EXPECT_EQ(vm::AudioBitrateText(1411200), "1411.2 kbps");
  EXPECT_EQ(vm::SampleRateText(44100), "44100 Hz");
  EXPECT_EQ(vm::ChannelsText(1), "1 Channel Mono");
  EXPECT_EQ(vm::ChannelsText(2), "2 Channels Stereo");
  EXPECT_EQ(vm::ChannelsText(6), "6 Channels");
  // A channel count without a name, such as 4, is shown as the bare number.
  EXPECT_EQ(vm::ChannelsText(4), "4");
  EXPECT_EQ(vm::EncoderText(""), "Default");
  EXPECT_EQ(vm::EncoderText("h263"), "h263");
  EXPECT_EQ(vm::SplitList("15 fps, 25 fps"), (std::vector<std::string>{"15 fps", "25 fps"}));
  EXPECT_TRUE(vm::SplitList("").empty());
  EXPECT_EQ(vm::IndexOfItem({"a", "b"}, "c"), -1);
}

TEST(ItemTexts, ProfileMenuItemHeight) {
  EXPECT_EQ(vm::ProfileMenuItemHeight(std::string(63, 'x')), 44);
  EXPECT_EQ(vm::ProfileMenuItemHeight(std::string(64, 'x')), 61);
  EXPECT_EQ(vm::ProfileMenuItemHeight(""), 27);
}

TEST(QuickSettingValues, KeepTheOldValueForUnusableTexts) {
  int w = 176, h = 144;
  // "640x480" uses an x, not the * of the lists, so both 176 and 144 stay.
  vm::FrameSizeFromText("640x480", w, h);
  EXPECT_EQ(w * 1000 + h, 176144);
  vm::FrameSizeFromText("320*240", w, h);
  EXPECT_EQ(w * 1000 + h, 320240);
  // "abc" gives no width, so 320 stays, while 200 is still taken as the height. Each half is read
  // on its own.
  vm::FrameSizeFromText("abc*200", w, h);
  EXPECT_EQ(w * 1000 + h, 320200);

  struct Case {
    const char* text;
    std::int64_t video;
    std::int64_t audio;
  };
  const Case cases[] = {{"384 kbps", 384000, 384000},
                        {"12.2 kbps", 128000, 12200},
                        {"fast", 128000, 128500},
                        {"", 128500, 128500}};
  // The video reading turns "12.2 kbps" and "fast" into 128000 but keeps 128500 for the empty
  // text. The audio reading takes 12.2 kbps as 12200 and keeps 128500 for the rest.
  for (const Case& c : cases) {
    EXPECT_EQ(vm::VideoBitrateFromText(c.text, 128500), c.video) << c.text;
    EXPECT_EQ(vm::AudioBitrateFromText(c.text, 128500), c.audio) << c.text;
  }
  EXPECT_DOUBLE_EQ(vm::FrameRateFromText("29.97 fps", 25), 29.97);
  EXPECT_DOUBLE_EQ(vm::FrameRateFromText("fps", 25), 25);
  // "Auto" stands for the source's rate and reads as 0, not as the fallback 25.
  EXPECT_DOUBLE_EQ(vm::FrameRateFromText("Auto", 25), 0);
  EXPECT_EQ(vm::SampleRateFromText("44100 Hz", 8000), 44100);
  // "44.1 kHz" is not read as 44100, so the fallback 8000 comes back.
  EXPECT_EQ(vm::SampleRateFromText("44.1 kHz", 8000), 8000);
  EXPECT_EQ(vm::ChannelsFromText("2 Channels Stereo", 1), 2);
  // The count must lead the text, so "Stereo" alone gives the fallback 1.
  EXPECT_EQ(vm::ChannelsFromText("Stereo", 1), 1);
  EXPECT_EQ(vm::IntegerFromText("Keep original volume", -1), -1);
  EXPECT_EQ(vm::IntegerFromText("150", -1), 150);
}

TEST(EstimatedSize, FromBitRatesAndDuration) {
  // (128000 + 384000) bit/s × 60 s / 8 = 3,840,000 bytes, shown as 3.84 MB. Here an MB is a
  // million bytes, not the 1024-based unit of FormatSize.
  EXPECT_EQ(vm::EstimatedSizeText(60000000, 128000, 384000), "3.84 MB");
  // kNoTime counts as no duration and gives zero bytes.
  EXPECT_EQ(vm::EstimatedSizeText(vm::kNoTime, 128000, 384000), "0.00 MB");
  EXPECT_EQ(vm::EstimatedSizeText(60000000, 0, 0), "\u2014");  // GIF: no bit rate to go by
  vm::TTree entry;
  entry.Duration = 600000000;
  entry.AudioBitrate = 128000;
  entry.VideoBitrate = 384000;
  // 600 s at the same rates is ten times the first case: 38.40 MB.
  EXPECT_EQ(vm::EstimatedSizeText(entry), "38.40 MB");
  // A clip from 00:00:10 to 00:01:10 counts only the clip.
  entry.ClipOn = true;
  entry.ClipStart = 10000000;
  entry.ClipEnd = 70000000;
  // ClipEnd minus ClipStart is 60 s, the same as the first case, so the size matches it.
  EXPECT_EQ(vm::EstimatedSizeText(entry), "3.84 MB");
}

// Loads the catalogue and notes the last video profile and the last audio profile in it. It gives
// movie_ video and song_ none, both with no profile yet.
class ApplyProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A user file of this name is never written, so Load must succeed without one.
    ASSERT_TRUE(catalogue_.Load(vmtest::ProgramDir() + "format.dat", vmtest::ProgramDir() + "no-User.ini"));
    for (int i = 0; i < catalogue_.Count(); ++i) {
      const vm::TFormat& f = catalogue_.FormatList()[static_cast<std::size_t>(i)];
      (f.HasVideo() ? video_ : audio_) = i;
    }
    movie_.HasVideo = true;
    movie_.Duration = 60000000;
    movie_.Aspect = "16:9";
    movie_.Volume = 150;
    song_.Duration = 60000000;
    for (vm::TTree* e : {&movie_, &song_}) {
      // Both entries start with no profile index and the no-profile text in name, size and state.
      e->ProfileIndex = -1;
      e->ProfileName = e->EstimatedSize = e->State = vm::kNoProfileText;
    }
  }
  vm::TProfileCatalogue catalogue_;
  int video_ = -1, audio_ = -1;
  vm::TTree movie_, song_;
};

TEST_F(ApplyProfileTest, AVideoProfileSkipsEntriesWithoutVideo) {
  // ApplyProfile returns the number of entries it changed: the song has no video, so only the
  // movie takes the video profile.
  EXPECT_EQ(vm::ApplyProfile({&movie_, &song_}, catalogue_, video_), 1);
  const vm::TFormat& p = catalogue_.FormatList()[static_cast<std::size_t>(video_)];
  EXPECT_EQ(movie_.ProfileIndex, video_);
  EXPECT_EQ(movie_.ProfileName, p.Name);
  EXPECT_EQ(movie_.Extension, p.Extension);
  EXPECT_EQ(movie_.Width, p.Width);
  EXPECT_EQ(movie_.VideoEncoder, p.VideoEncoder);
  EXPECT_EQ(movie_.State, "Ready");
  EXPECT_EQ(movie_.EstimatedSize, vm::EstimatedSizeText(60000000, p.Audio_Bitrate, p.Video_Bitrate));
  EXPECT_EQ(movie_.Aspect, "16:9");  // the user's aspect and volume stay
  EXPECT_EQ(movie_.Volume, 150);
  EXPECT_EQ(song_.ProfileIndex, -1);
  EXPECT_EQ(song_.State, "---");

  // An audio profile fits both entries and sets their width to 0.
  EXPECT_EQ(vm::ApplyProfile({&movie_, &song_}, catalogue_, audio_), 2);
  EXPECT_EQ(song_.Width, 0);
  EXPECT_EQ(movie_.Width, 0);
  // An index one past the end changes no entry and leaves the movie's profile as it was.
  EXPECT_EQ(vm::ApplyProfile({&movie_}, catalogue_, catalogue_.Count()), 0);
  EXPECT_EQ(movie_.ProfileIndex, audio_);
}

}  // namespace

namespace {

// EntrySettings selects, in each list, the item whose text matches the entry's value, or -1 when
// none does. It also writes to its arguments: an empty encoder list becomes "Default" in the
// profile, and the entry's encoder follows it.
TEST(EntrySettings, SelectsTheEntryValuesAndFillsEmptyEncoderLists) {
  vm::TFormat p;
  p.Width = 176;
  p.SizeList = "128*96,176*144";
  p.VideoBitrateList = "64 kbps,128 kbps";
  p.FrameRateList = "15 fps,29.97 fps";
  p.AudioBitrateList = "7.95 kbps,12.2 kbps";
  p.SampleRateList = "8000 Hz";
  p.ChannelsList = "1 Channel Mono,2 Channels Stereo";
  p.AudioEnclist = "aac";
  vm::TTree e;
  e.Width = 176;
  e.Height = 144;
  e.VideoBitrate = 128000;
  e.FrameRate = 29.97;
  e.AudioBitrate = 12200;
  e.SampleRate = 44100;  // not in the list: nothing selected
  e.Channels = 2;
  e.AudioEncoder = "aac";
  const vm::TEntrySettings s = vm::EntrySettings(p, e);
  EXPECT_TRUE(s.HasVideo);
  // 176*144 is item 1 of SizeList, and 128000, 29.97 and 12200 match the second item of their
  // lists in the same way.
  EXPECT_EQ(s.FrameSize.Selected, 1);
  EXPECT_EQ(s.VideoBitrate.Selected, 1);
  EXPECT_EQ(s.FrameRate.Selected, 1);
  EXPECT_EQ(s.AudioBitrate.Selected, 1);
  EXPECT_EQ(s.SampleRate.Selected, -1);
  EXPECT_EQ(s.Channels.Selected, 1);
  EXPECT_EQ(s.AudioEncoder.Selected, 0);
  EXPECT_EQ(s.VideoEncoder.Items, std::vector<std::string>{"Default"});
  EXPECT_EQ(s.VideoEncoder.Selected, 0);
  EXPECT_EQ(p.VideoEnclist, "Default");
  EXPECT_EQ(e.VideoEncoder, "Default");

  vm::TFormat audio;
  audio.AudioBitrateList = "128 kbps";
  e.AudioEncoder = "";
  const vm::TEntrySettings a = vm::EntrySettings(audio, e);
  // A profile with only audio lists gives HasVideo false, no frame sizes and no selection.
  EXPECT_FALSE(a.HasVideo);
  EXPECT_TRUE(a.FrameSize.Items.empty());
  EXPECT_EQ(a.FrameSize.Selected, -1);
  EXPECT_EQ(audio.VideoEnclist, "");  // the video lists of an audio profile stay as they are
  EXPECT_EQ(audio.AudioEnclist, "Default");
  // The entry's empty audio encoder matches the filled-in "Default" at index 0.
  EXPECT_EQ(a.AudioEncoder.Selected, 0);
}

}  // namespace
