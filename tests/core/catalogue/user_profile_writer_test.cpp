// Saving an entry's settings as a user profile into User.ini, and reading it back.
#include "core/catalogue/user_profile_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/text_format.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/settings_copy.h"
#include "core/catalogue/user_profiles.h"
#include "support/decimal_comma_locale.h"
#include "support/test_paths.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

vm::TProfileCatalogue BuiltIn() {
  vm::TProfileCatalogue c;
  // Loads only the built-in profiles, and Load's result is not checked.
  c.Load(vmtest::ProgramDir() + "format.dat", vmtest::ProgramDir() + "test-work/no-User.ini");
  return c;
}

// An entry made from built-in profile `index` with some values of its own.
vm::TTree Entry(const vm::TProfileCatalogue& catalogue, int index) {
  vm::TTree e;
  e.HasVideo = true;
  // Ten seconds, as the size estimate at the end of this file assumes.
  e.Duration = 10'000'000;
  // The profile is applied first, and then the fields are overwritten so that the saved values
  // differ from the built-in ones.
  vm::ApplyProfileToEntry(e, catalogue.FormatList()[static_cast<std::size_t>(index)], index);
  e.Width = 640;
  e.Height = 360;
  e.VideoBitrate = 800000;
  e.FrameRate = 23.976;
  e.SampleRate = 44100;
  e.AudioBitrate = 96000;
  e.Channels = 1;
  e.VideoEncoder = "libx264";
  e.AudioEncoder = "Default";
  return e;
}

// Twenty sections "Save_<n>" named "P<n>", made from profile n - 1; Save_5 has 29.97 frame/s.
void WriteFullUserIni(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (int n = 1; n <= vm::kMaxUserProfiles; ++n)
    out << "[Save_" << n << "]\nIndex=" << n - 1 << "\nName=P" << n << "\ncategoryid=4\nWidth=" << 100 + n
        << "\nHeight=" << 200 + n << "\nFrame_Rate=" << (n == 5 ? "29.97" : "25") << "\nVideoEncoder=enc" << n
        << "\n\n";
}

TEST(UserProfileWriter, SavingIntoAFullFileShiftsTheOldestOut) {
  const vm::TProfileCatalogue catalogue = BuiltIn();
  const std::string path = vmtest::ScratchDir("user-full") + "User.ini";
  WriteFullUserIni(path);
  vm::TIniFile ini(path);
  vm::TTree e = Entry(catalogue, 0);
  e.KeepHdr = true;
  e.CopyStreams = vm::kCopyAudio;
  e.TargetSize = 24.5;
  // Saving into a full file puts the new profile in Save_1 and moves every older section down by
  // one.
  ASSERT_TRUE(vm::SaveUserProfile(ini, e, "Mine"));

  const vm::TIniFile back(path);
  // Index 0 is the built-in profile that Entry was made from.
  EXPECT_EQ(back.ReadInteger("Save_1", "Index", -2), 0);
  EXPECT_EQ(back.ReadString("Save_1", "Name", ""), "Mine");
  EXPECT_EQ(back.ReadInteger("Save_1", "categoryid", -2), 4);
  EXPECT_EQ(back.ReadInteger("Save_1", "Width", -2), 640);
  EXPECT_EQ(back.ReadInteger("Save_1", "Video_Bitrate", -2), 800000);
  EXPECT_DOUBLE_EQ(back.ReadFloat("Save_1", "Frame_Rate", -2), 23.976);
  EXPECT_EQ(back.ReadString("Save_1", "AudioEncoder", "x"), "Default");
  // With an empty base passed in, KeepHdr and TargetSize still read back from the section itself.
  EXPECT_TRUE(vm::ReadUserProfile(back, "Save_1", {}).KeepHdr);
  EXPECT_EQ(vm::ReadUserProfile(back, "Save_1", catalogue.FormatList()[0]).CopyStreams, vm::kCopyAudio);
  EXPECT_DOUBLE_EQ(vm::ReadUserProfile(back, "Save_1", {}).TargetSize, 24.5);
  for (int n = 2; n <= vm::kMaxUserProfiles; ++n) {
    const std::string s = "Save_" + std::to_string(n);
    SCOPED_TRACE(s);
    // Save_n now holds what Save_(n-1) held; for example, Save_2 holds P1 with Index 0 and Width
    // 101.
    EXPECT_EQ(back.ReadString(s, "Name", ""), "P" + std::to_string(n - 1));
    EXPECT_EQ(back.ReadInteger(s, "Index", -2), n - 2);
    EXPECT_EQ(back.ReadInteger(s, "Width", -2), 100 + n - 1);
    EXPECT_EQ(back.ReadString(s, "VideoEncoder", ""), "enc" + std::to_string(n - 1));
    // Keys the section lacked come back as their defaults.
    EXPECT_EQ(back.ReadInteger(s, "Sample_Rate", -2), -1);
    EXPECT_FALSE(vm::ReadUserProfile(back, s, {}).KeepHdr);
    // Saved before the copy choice existed: the default of the profile it was made from.
    EXPECT_EQ(vm::ReadUserProfile(back, s, catalogue.FormatList()[0]).CopyStreams,
              vm::ProfileCopyStreams(catalogue.FormatList()[0]));
    EXPECT_EQ(vm::ReadUserProfile(back, s, {}).TargetSize, 0);
  }
  // P5's value of 29.97 arrives in Save_6 unchanged.
  EXPECT_DOUBLE_EQ(back.ReadFloat("Save_6", "Frame_Rate", -2), 29.97);
  EXPECT_FALSE(back.SectionExists("Save_21"));
  // P20 falls off the end and leaves no trace in the file.
  EXPECT_EQ(ReadText(path).find("P20"), std::string::npos);
}

TEST(UserProfileWriter, AMissingFileIsCreatedWithAllTwentySections) {
  const vm::TProfileCatalogue catalogue = BuiltIn();
  const std::string path = vmtest::ScratchDir("user-new") + "User.ini";
  vm::TIniFile ini(path);
  ASSERT_TRUE(vm::SaveUserProfile(ini, Entry(catalogue, 1), "First"));
  const vm::TIniFile back(path);
  // All 20 sections are written, and unused ones carry Index -1 and Frame_Rate -1.
  EXPECT_EQ(back.ReadSections().size(), 20u);
  EXPECT_EQ(back.ReadInteger("Save_2", "Index", -2), -1);
  EXPECT_DOUBLE_EQ(back.ReadFloat("Save_20", "Frame_Rate", -2), -1.0);

  // Read back as the catalogue does: the saved profile follows the built-in ones, on its base.
  vm::TProfileCatalogue loaded;
  ASSERT_TRUE(loaded.Load(vmtest::ProgramDir() + "format.dat", path)) << loaded.LastError();
  // Only the one used slot becomes a profile; the Index=-1 slots are skipped.
  ASSERT_EQ(loaded.Count(), catalogue.Count() + 1);
  const vm::TFormat& p = loaded.FormatList().back();
  EXPECT_EQ(p.Name, "First");
  EXPECT_EQ(p.categoryid, 4);
  // The entry was made from built-in 1, so the extension and size list come from profile 1.
  EXPECT_EQ(p.Extension, catalogue.FormatList()[1].Extension);
  EXPECT_EQ(p.SizeList, catalogue.FormatList()[1].SizeList);
  EXPECT_EQ(p.Width, 640);
  EXPECT_EQ(p.Audio_Bitrate, 96000);
  EXPECT_EQ(p.Channels, 1);
  // The catalogue's own copy of a save is the same profile.
  const vm::TFormat made = vm::SavedUserProfile(catalogue.FormatList()[1], Entry(catalogue, 1), "First");
  EXPECT_EQ(made.Name, p.Name);
  EXPECT_EQ(made.Height, p.Height);
  EXPECT_DOUBLE_EQ(made.Frame_Rate, p.Frame_Rate);
  EXPECT_EQ(made.VideoEncoder, p.VideoEncoder);
  EXPECT_EQ(made.Description, p.Description);
}

TEST(UserProfileWriter, DecimalFrameRatesSurviveSavesUnderADecimalCommaLocale) {
  vmtest::TDecimalCommaLocale german;
  VM_SKIP_WITHOUT_DECIMAL_COMMA(german);
  const vm::TProfileCatalogue catalogue = BuiltIn();
  const std::string path = vmtest::ScratchDir("user-comma") + "User.ini";
  vm::TTree e = Entry(catalogue, 0);
  e.FrameRate = 29.97;
  {
    // Each save opens a fresh TIniFile, so the second save reads what the first one wrote.
    vm::TIniFile ini(path);
    ASSERT_TRUE(vm::SaveUserProfile(ini, e, "NTSC"));
  }
  e.FrameRate = 23.976;
  {
    vm::TIniFile ini(path);
    ASSERT_TRUE(vm::SaveUserProfile(ini, e, "Film"));  // moves "NTSC" down to Save_2
  }
  // Under the comma locale the file must still use a decimal period.
  EXPECT_NE(ReadText(path).find("Frame_Rate=29.97\n"), std::string::npos) << ReadText(path);
  EXPECT_NE(ReadText(path).find("Frame_Rate=23.976\n"), std::string::npos) << ReadText(path);
  vm::TProfileCatalogue loaded;
  ASSERT_TRUE(loaded.Load(vmtest::ProgramDir() + "format.dat", path));
  ASSERT_EQ(loaded.Count(), catalogue.Count() + 2);
  // The newest save, "Film", comes right after the built-in profiles, and "NTSC" follows it.
  EXPECT_EQ(loaded.FormatList()[static_cast<std::size_t>(catalogue.Count())].Name, "Film");
  EXPECT_DOUBLE_EQ(loaded.FormatList()[static_cast<std::size_t>(catalogue.Count())].Frame_Rate, 23.976);
  EXPECT_DOUBLE_EQ(loaded.FormatList()[static_cast<std::size_t>(catalogue.Count()) + 1].Frame_Rate, 29.97);
}

TEST(UserProfileWriter, AFailedWriteLeavesTheFileAsItWas) {
  const vm::TProfileCatalogue catalogue = BuiltIn();
  const std::string path = vmtest::ScratchDir("user-blocked") + "User.ini";
  WriteFullUserIni(path);
  const std::string before = ReadText(path);
  // With this directory in the way, SaveUserProfile returns false, and the file must stay byte for
  // byte as before.
  std::filesystem::create_directory(path + ".tmp");  // the replacement cannot be made
  vm::TIniFile ini(path);
  EXPECT_FALSE(vm::SaveUserProfile(ini, Entry(catalogue, 0), "Mine"));
  EXPECT_EQ(ReadText(path), before);
  // The instance shows the file, not the save that failed.
  EXPECT_EQ(ini.ReadString("Save_1", "Name", ""), "P1");
}

TEST(UserProfileWriter, NamesMustBeNewAndNotEmpty) {
  const vm::TProfileCatalogue catalogue = BuiltIn();
  const std::string builtIn = catalogue.FormatList()[3].Name;
  struct Case {
    std::string name;
    std::string problem;
  } const cases[] = {
      {"", "Please enter the name."},
      {"   ", "Please enter the name."},
      {builtIn, "A profile named \"" + builtIn + "\" already exists, please enter another name."},
      {" " + vm::LowerCase(builtIn) + " ",
       "A profile named \"" + vm::LowerCase(builtIn) + "\" already exists, please enter another name."},
      {"My phone", ""},
  };
  // Names are trimmed and compared without regard to case. Blank input counts as empty, and a
  // padded lower-case built-in name is reported in its trimmed form. An empty result means the
  // name is accepted.
  for (const Case& c : cases) EXPECT_EQ(vm::ProfileNameProblem(c.name, catalogue), c.problem) << c.name;
}

TEST(UserProfileWriter, SlotsFollowTheSectionsAsTheCatalogueNumberedThem) {
  const std::string path = vmtest::ScratchDir("user-slots") + "User.ini";
  std::ofstream(path) << "[Save_1]\nIndex=3\n[Save_2]\nIndex=-1\n[Save_3]\nIndex=7\n";
  // Read with 50 as the first user index: Save_1 (Index 3) gets 50 and Save_3 (Index 7) gets 51.
  // Save_2 with Index -1 and the missing sections stay -1, padded to 20 slots.
  vm::TUserProfileSlots slots = vm::TUserProfileSlots::Read(vm::TIniFile(path), 50);
  ASSERT_EQ(slots.Indices().size(), 20u);
  EXPECT_EQ(slots.Indices()[0], 50);
  EXPECT_EQ(slots.Indices()[1], -1);
  EXPECT_EQ(slots.Indices()[2], 51);
  EXPECT_EQ(slots.Indices()[3], -1);
  // Push puts 52 in front and shifts everything down by one, so 51 moves from slot 2 to slot 3.
  slots.Push(52);
  EXPECT_EQ(slots.Indices()[0], 52);
  EXPECT_EQ(slots.Indices()[1], 50);
  EXPECT_EQ(slots.Indices()[3], 51);
  EXPECT_EQ(slots.Indices().size(), 20u);
  // Twenty more pushes leave 72 down to 53 in the list, and 52 and everything older are gone.
  for (int i = 53; i < 53 + 20; ++i) slots.Push(i);
  EXPECT_EQ(slots.Indices().front(), 72);
  EXPECT_EQ(slots.Indices().back(), 53);  // the oldest fell off
}

TEST(SettingsCopy, PutsBackEverySettingAndItsEstimate) {
  const vm::TProfileCatalogue catalogue = BuiltIn();
  vm::TTree e = Entry(catalogue, 0);
  e.Interpolation = 1;
  e.ResizeStyle = 2;
  e.Zoom = 3;
  e.Norm = 1;
  e.Formate = 5;
  e.KeepHdr = true;
  e.Aspect = "16:9";
  e.Volume = 150;
  const vm::TTree before = e;
  // Take records the entry's settings; the next steps overwrite them by applying profile 2 and
  // zeroing the rest.
  const vm::TSettingsCopy copy = vm::TSettingsCopy::Take(e);
  vm::ApplyProfileToEntry(e, catalogue.FormatList()[2], 2);
  e.Interpolation = e.ResizeStyle = e.Zoom = e.Norm = e.Formate = 0;
  e.KeepHdr = false;
  e.Aspect = "Auto";
  e.Volume = -1;
  copy.RestoreInto(e);
  EXPECT_EQ(e.ProfileIndex, before.ProfileIndex);
  EXPECT_EQ(e.ProfileName, before.ProfileName);
  EXPECT_EQ(e.Width, before.Width);
  EXPECT_EQ(e.Height, before.Height);
  EXPECT_EQ(e.VideoBitrate, before.VideoBitrate);
  EXPECT_DOUBLE_EQ(e.FrameRate, before.FrameRate);
  EXPECT_EQ(e.SampleRate, before.SampleRate);
  EXPECT_EQ(e.AudioBitrate, before.AudioBitrate);
  EXPECT_EQ(e.Channels, before.Channels);
  EXPECT_EQ(e.Interpolation, 1);
  EXPECT_EQ(e.ResizeStyle, 2);
  EXPECT_EQ(e.Zoom, 3);
  EXPECT_EQ(e.AudioEncoder, before.AudioEncoder);
  EXPECT_EQ(e.VideoEncoder, before.VideoEncoder);
  EXPECT_EQ(e.Norm, 1);
  EXPECT_EQ(e.Formate, 5);
  EXPECT_TRUE(e.KeepHdr);
  EXPECT_EQ(e.Aspect, "16:9");
  EXPECT_EQ(e.Volume, 150);
  // 10 s at 896 kbit/s is 8,960,000 bits, or 1,120,000 bytes, which shows as "1.12 MB".
  EXPECT_EQ(e.EstimatedSize, "1.12 MB");  // 10 s at 96 + 800 kbit/s
}

}  // namespace
