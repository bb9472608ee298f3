/*
 * Tests ChooseProfile, which applies a catalogue profile to a set of tree entries and records the
 * choice in an ini setup file. It also tests ApplyQuickSettingChange, which writes one
 * quick-setting box's text into an entry. The fixture loads the real format.dat, checks that
 * profile 7 has video, and prepares a video entry and an audio-only entry. Recent reads the five
 * Recent_ keys of [ProFiles], with -1 for a missing key, so the tests can see how the recent list
 * shifts.
 */
#include <gtest/gtest.h>

#include "app/profiles/profile_choice.h"
#include "common/ini_file.h"
#include "support/test_paths.h"

namespace {

class ProfileChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(catalogue.Load(vmtest::ProgramDir() + "format.dat", dir + "User.ini"))
        << catalogue.LastError();
    ASSERT_GT(catalogue.Count(), 8);
    ASSERT_TRUE(catalogue.FormatList()[7].HasVideo());
    video.HasVideo = video.HasAudio = true;
    audio.HasAudio = true;
    for (vm::TTree* e : {&video, &audio}) {
      // ProfileIndex -1 and "---" texts mark an entry with no profile yet, which the audio-only
      // case expects to remain untouched.
      e->ProfileIndex = -1;
      e->State = e->ProfileName = e->EstimatedSize = "---";
    }
  }
  std::vector<int> Recent() {
    std::vector<int> r;
    for (int k = 1; k <= 5; ++k)
      r.push_back(setup.ReadInteger("ProFiles", "Recent_" + std::to_string(k), -1));
    return r;
  }

  std::string dir = vmtest::ScratchDir("profile-choice");
  vm::TIniFile setup{dir + "Setup.ini"};
  vm::TProfileCatalogue catalogue;
  vm::TTree video, audio;
};

TEST_F(ProfileChoice, ChoosingMovesTheDefaultAndTheRecentList) {
  // Profile 7 already sits second. Choosing it moves it to the front and leaves -1 in its old slot
  // rather than closing the gap, so 3,7,5 becomes 7,3,-1,5,-1.
  setup.WriteInteger("ProFiles", "Recent_1", 3);
  setup.WriteInteger("ProFiles", "Recent_2", 7);
  setup.WriteInteger("ProFiles", "Recent_3", 5);
  int defaultProfile = 3;
  // defaultProfile is updated through the call, and the Default key and the [LastClick] group name
  // and position are written to setup.
  vm::TProfileChoice c = vm::ChooseProfile({&video}, catalogue, setup, defaultProfile, 7, "R1", 7);
  EXPECT_EQ(c.Applied, 1);
  EXPECT_TRUE(c.DefaultChanged);
  EXPECT_EQ(Recent(), (std::vector<int>{7, 3, -1, 5, -1}));
  EXPECT_EQ(defaultProfile, 7);
  EXPECT_EQ(setup.ReadInteger("ProFiles", "Default", -1), 7);
  EXPECT_EQ(setup.ReadString("LastClick", "Root", ""), "R1");
  EXPECT_EQ(setup.ReadInteger("LastClick", "Subitem", -1), 7);
  EXPECT_EQ(video.State, "Ready");
  EXPECT_EQ(video.ProfileName, catalogue.FormatList()[7].Name);

  // The default again: entries and [LastClick] change, the recent list does not.
  c = vm::ChooseProfile({&video}, catalogue, setup, defaultProfile, 7, "R0", 0);
  EXPECT_FALSE(c.DefaultChanged);
  EXPECT_EQ(Recent(), (std::vector<int>{7, 3, -1, 5, -1}));
  EXPECT_EQ(setup.ReadString("LastClick", "Root", ""), "R0");
}

TEST_F(ProfileChoice, AVideoProfileForAudioOnlyEntriesChangesNothing) {
  int defaultProfile = 3;
  // Profile 7 has video, so the audio-only entry cannot take it. No entry is applied, the default
  // stays 3, and setup gets no sections at all.
  const vm::TProfileChoice c = vm::ChooseProfile({&audio}, catalogue, setup, defaultProfile, 7, "R1", 7);
  EXPECT_EQ(c.Applied, 0);
  EXPECT_EQ(audio.State, "---");
  EXPECT_EQ(defaultProfile, 3);
  EXPECT_TRUE(setup.ReadSections().empty());
  // An empty entry list likewise applies nothing and writes nothing.
  EXPECT_EQ(vm::ChooseProfile({}, catalogue, setup, defaultProfile, 7, "R1", 7).Applied, 0);
  EXPECT_TRUE(setup.ReadSections().empty());
}

TEST(QuickSettingChange, SenderValuesAndTheSettingsBoxes) {
  vm::TTree e;
  e.Width = 176;
  e.Height = 144;
  e.VideoBitrate = 128000;
  e.AudioBitrate = 12200;
  e.FrameRate = 15;
  e.SampleRate = 8000;
  e.Channels = 1;
  e.Volume = 50;
  e.Duration = 60000000;
  e.VideoEncoder = "h263";
  e.State = "Done";
  vm::TQuickSettingTexts t;
  t.SenderText = "no star";
  vm::ApplyQuickSettingChange(e, vm::TQuickBox::Video_size, t);
  // Width*1000+Height packs both sizes into one number: 176*1000+144 = 176144. A sender text
  // without "*" leaves the size and UserSize alone, yet the entry still goes from Done to Ready.
  EXPECT_EQ(e.Width * 1000 + e.Height, 176144);
  EXPECT_FALSE(e.UserSize);
  EXPECT_EQ(e.State, "Ready");
  EXPECT_EQ(e.Volume, 50);  // no settings window: its fields stay
  EXPECT_EQ(e.VideoEncoder, "h263");
  t.SenderText = "320*240";
  vm::ApplyQuickSettingChange(e, vm::TQuickBox::Video_size1, t);
  EXPECT_EQ(e.Width * 1000 + e.Height, 320240);
  EXPECT_TRUE(e.UserSize);  // a chosen size is met exactly
  t.SenderText = "384 kbps";
  vm::ApplyQuickSettingChange(e, vm::TQuickBox::video_quality, t);
  EXPECT_EQ(e.VideoBitrate, 384000);
  t.SenderText = "64 kbps";
  vm::ApplyQuickSettingChange(e, vm::TQuickBox::audio_quality, t);
  EXPECT_EQ(e.AudioBitrate, 64000);
  EXPECT_EQ(e.EstimatedSize, "3.36 MB");  // 60 s x (8 + 48) kB/s

  t.SenderText = "";
  t.Video_Encoder = "mpeg4";
  t.Video_FrameRate = "29.97 fps";
  t.AspectRatio = "16:9";
  t.Norm = "2";
  t.Audio_Encoder = "aac";
  t.Audio_SampleRate = "44100 Hz";
  t.Channels = "2 Channels Stereo";
  t.Audio_Volume = "Keep original volume";
  // Other takes every field from the settings window's texts and ignores SenderText. "Keep
  // original volume" becomes -1 and "2 Channels Stereo" becomes 2, while the video bit rate keeps
  // its last value.
  vm::ApplyQuickSettingChange(e, vm::TQuickBox::Other, t);
  EXPECT_EQ(e.VideoEncoder, "mpeg4");
  EXPECT_DOUBLE_EQ(e.FrameRate, 29.97);
  EXPECT_EQ(e.Aspect, "16:9");
  EXPECT_EQ(e.Norm, 2);
  EXPECT_EQ(e.AudioEncoder, "aac");
  EXPECT_EQ(e.SampleRate, 44100);
  EXPECT_EQ(e.Channels, 2);
  EXPECT_EQ(e.Volume, -1);
  EXPECT_EQ(e.VideoBitrate, 384000);
}

}  // namespace
