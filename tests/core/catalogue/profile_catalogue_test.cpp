/*
 * Checks how profiles are ordered into groups and how the catalogue loads format.dat with User.ini
 * profiles appended after the built-in ones, including the error when format.dat is absent. The
 * ShippedCatalogue fixture loads the shipped format.dat with a User.ini path not expected to
 * exist, so its list holds only built-in profiles. Its tests require that every profile has a
 * picture, a valid group and defaults that are items of their own lists, also under a
 * decimal-comma locale. They also require that the profiles cover each container and encoder
 * pairing and that every listed encoder appears in ffmpeg's encoder listing.
 */
#include "core/catalogue/profile_catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "common/ini_file.h"
#include "common/program_dir.h"
#include "core/catalogue/category_order.h"
#include "core/catalogue/item_texts.h"
#include "core/catalogue/quick_setting_values.h"
#include "support/decimal_comma_locale.h"
#include "support/test_paths.h"

namespace {

// Builds a bare profile that carries only a category and a name; every other field keeps TFormat's
// defaults.
vm::TFormat Profile(int category, const std::string& name) {
  vm::TFormat f;
  f.categoryid = category;
  f.Name = name;
  return f;
}

// Equal categories must keep their file order, and renumbering maps the distinct categories, in
// sorted order, to 1, 2, 3. For example, file {5, 1, 3, 1, 3} sorts to names 1 and 3 (category 1),
// then 2 and 4 (category 3), then 0 (category 5), and these are renumbered to groups 1, 1, 2, 2,
// 3.
TEST(CategoryOrder, StableSortAndRenumbering) {
  // Profiles are named after their file position; the result lists (group, name).
  using Result = std::vector<std::pair<int, std::string>>;
  struct Case {
    std::vector<int> file;
    Result want;
  };
  const Case cases[] = {
      {{1, 1, 3, 3, 5}, {{1, "0"}, {1, "1"}, {2, "2"}, {2, "3"}, {3, "4"}}},
      {{5, 1, 3, 1, 3}, {{1, "1"}, {1, "3"}, {2, "2"}, {2, "4"}, {3, "0"}}},
      {{2, 2, 3}, {{1, "0"}, {1, "1"}, {2, "2"}}},  // a first group other than 1 stays apart
  };
  for (const Case& c : cases) {
    std::vector<vm::TFormat> profiles;
    // Each profile is named after its index in the file, so the result shows where each one went.
    for (std::size_t i = 0; i < c.file.size(); ++i) profiles.push_back(Profile(c.file[i], std::to_string(i)));
    // The sort runs before the renumbering, and the expected groups are written for that order.
    vm::SortByCategory(profiles);
    vm::RenumberCategories(profiles);
    Result got;
    for (const auto& p : profiles) got.emplace_back(p.categoryid, p.Name);
    EXPECT_EQ(got, c.want);
  }
}

TEST(ProfileCatalogue, UserProfilesFollowTheBuiltinOnesAndCopyTheirBase) {
  // Copies the shipped format.dat into a scratch folder, so that Load(dir) finds it beside this
  // test's own User.ini.
  const std::string dir = vmtest::ScratchDir("catalogue_user_ini");
  std::ofstream(dir + "format.dat") << std::ifstream(vmtest::ProgramDir() + "format.dat").rdbuf();
  {
    std::ofstream ini(dir + "User.ini");
    // Save_1 is based on built-in 1, Save_2 is an empty slot (Index=-1), Save_3 names a base that
    // does not exist, and Save_20 comes after a gap in the section numbers.
    ini << "[Save_1]\nIndex=1\nName=My phone\ncategoryid=4\nWidth=400\nHeight=300\nFrame_Rate=12.5\n"
           "VideoEncoder=mpeg4\n"
           "[Save_2]\nIndex=-1\nName=Empty slot\n"
           "[Save_3]\nIndex=999\nName=Lost base\ncategoryid=4\n"
           "[Save_20]\nIndex=0\nName=Oldest\n";
  }
  vm::TProfileCatalogue catalogue;
  ASSERT_TRUE(catalogue.Load(dir)) << catalogue.LastError();
  const int last = catalogue.LastBuiltinProfile();
  // The built-in profiles fill indices 0..last, which is last + 1 entries. The three sections with
  // Index >= 0 bring the count to last + 4, and the Index=-1 slot adds nothing.
  ASSERT_EQ(catalogue.Count(), last + 4);
  // Save_1's Index=1 names built-in profile 1 as its base.
  const vm::TFormat& base = catalogue.FormatList()[1];
  const vm::TFormat& mine = catalogue.FormatList()[static_cast<std::size_t>(last + 1)];
  EXPECT_EQ(mine.Name, "My phone");
  EXPECT_EQ(mine.categoryid, 4);
  // User.ini holds no extension, icon or size list for this profile, so these must come from the
  // base.
  EXPECT_EQ(mine.Extension, base.Extension);
  EXPECT_EQ(mine.IconName, base.IconName);
  EXPECT_EQ(mine.SizeList, base.SizeList);
  EXPECT_EQ(mine.Width, 400);
  EXPECT_DOUBLE_EQ(mine.Frame_Rate, 12.5);
  EXPECT_EQ(mine.VideoEncoder, "mpeg4");
  // Missing keys take the reader's defaults, not the base profile's values.
  EXPECT_EQ(mine.Sample_Rate, -1);
  EXPECT_EQ(mine.Audio_Bitrate, -1);
  EXPECT_EQ(mine.AudioEncoder, "");
  EXPECT_EQ(mine.Norm, -1);
  // Index 999 addresses no built-in profile, so nothing is inherited and the copied fields stay
  // empty, yet the profile is still listed.
  const vm::TFormat& lost = catalogue.FormatList()[static_cast<std::size_t>(last + 2)];
  EXPECT_EQ(lost.Name, "Lost base");
  EXPECT_EQ(lost.Extension, "");
  EXPECT_EQ(lost.SizeList, "");
  // Save_20 follows Save_3 directly, so user profiles keep the order of their sections whatever
  // the gap.
  EXPECT_EQ(catalogue.FormatList()[static_cast<std::size_t>(last + 3)].Name, "Oldest");
}

TEST(ProfileCatalogue, MissingFormatDatGivesTheRequiredFilesMessage) {
  vm::TProfileCatalogue catalogue;
  // The folder holds no format.dat; Load must fail, set the message and leave the catalogue empty.
  EXPECT_FALSE(catalogue.Load(vmtest::ScratchDir("catalogue_missing")));
  EXPECT_EQ(catalogue.LastError(), "Can not find required files, please reinstall!");
  EXPECT_EQ(catalogue.Count(), 0);
}

// The shipped catalogue: every profile reads, has a picture, and its defaults are items of
// its own lists, so the quick settings show a selection for a freshly applied profile.
class ShippedCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two-path form of Load takes explicit file names, and the User.ini name used here is not
    // expected to exist.
    ASSERT_TRUE(catalogue_.Load(vmtest::ProgramDir() + "format.dat", vmtest::ProgramDir() + "no-User.ini"))
        << catalogue_.LastError();
  }
  vm::TProfileCatalogue catalogue_;
};

TEST_F(ShippedCatalogue, GroupsAndPictures) {
  ASSERT_GT(catalogue_.Count(), 30);
  // With no user profiles, the last built-in profile is also the last entry.
  EXPECT_EQ(catalogue_.LastBuiltinProfile(), catalogue_.Count() - 1);
  std::set<int> groups;
  for (const vm::TFormat& f : catalogue_.FormatList()) {
    groups.insert(f.categoryid);
    // Each IconName needs a matching PNG file under data/.
    EXPECT_TRUE(vm::FileExists(vmtest::ProgramDir() + "data/" + f.IconName + ".png")) << f.Name;
    EXPECT_EQ(f.Extension.front(), '.') << f.Name;
    EXPECT_FALSE(f.Description.empty()) << f.Name;
    // The allowed height is 17 * 3 + 10 = 61, which the message reads as three lines at most.
    EXPECT_LE(vm::ProfileMenuItemHeight(f.Description), 17 * 3 + 10) << f.Name << ": three lines at most";
    // A video profile never sits among the audio profiles and the other way round.
    EXPECT_EQ(f.HasVideo(), f.categoryid != 3) << f.Name;
  }
  // The groups must be exactly 1, 2 and 3, sorted so that the list starts in group 1 and ends in
  // group 3, the group without video.
  EXPECT_EQ(groups, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(catalogue_.FormatList()[0].categoryid, 1);
  EXPECT_EQ(catalogue_.FormatList().back().categoryid, 3);
}

// Each default is an item of its list; an empty list (no bit rate to choose for GIF, no
// sound at all) goes with a value of 0, which the job builder leaves unset.
void ExpectDefaultsAmongTheLists(const vm::TFormat& f) {
  SCOPED_TRACE(f.Name);
  // An empty list requires a value of 0; otherwise the text form of the default must be one of the
  // list's items, meaning IndexOfItem returns 0 or more.
  auto among = [](const std::string& list, const std::string& text, double value) {
    if (list.empty()) {
      EXPECT_EQ(value, 0) << text;
    } else {
      EXPECT_GE(vm::IndexOfItem(vm::SplitList(list), text), 0) << text << " in " << list;
    }
  };
  if (f.HasVideo()) {
    // Size, frame rate and video encoder pass 1 as their value, so an empty list of any of these
    // always fails for a video profile.
    among(f.SizeList, vm::FrameSizeText(f.Width, f.Height), 1);
    among(f.VideoBitrateList, vm::VideoBitrateText(f.Video_Bitrate), static_cast<double>(f.Video_Bitrate));
    among(f.FrameRateList, vm::FrameRateText(f.Frame_Rate), 1);
    among(f.VideoEnclist, f.VideoEncoder, 1);
    // The sum of the remainders is 0 only when both width and height are even.
    EXPECT_EQ(f.Width % 2 + f.Height % 2, 0) << "encoders want even frame sizes";
  } else {
    EXPECT_EQ(f.Height, 0);
    EXPECT_EQ(f.SizeList, "");
  }
  among(f.AudioBitrateList, vm::AudioBitrateText(f.Audio_Bitrate), static_cast<double>(f.Audio_Bitrate));
  among(f.SampleRateList, vm::SampleRateText(f.Sample_Rate), static_cast<double>(f.Sample_Rate));
  among(f.ChannelsList, vm::ChannelsText(f.Channels), f.Channels);
  // An empty AudioEncoder pairs with 0, so an empty encoder list passes only together with an
  // empty encoder.
  among(f.AudioEnclist, f.AudioEncoder, f.AudioEncoder.empty() ? 0 : 1);
  // A profile without sound says so in every audio setting.
  if (f.AudioEnclist.empty()) {
    // The concatenation is empty only if all three lists are empty.
    EXPECT_EQ(f.AudioBitrateList + f.SampleRateList + f.ChannelsList, "");
  }
}

TEST_F(ShippedCatalogue, DefaultsAreAmongTheirLists) {
  for (const vm::TFormat& f : catalogue_.FormatList()) ExpectDefaultsAmongTheLists(f);
}

TEST_F(ShippedCatalogue, TheFirstProfileIsHdMp4AtTheSourceFrameRate) {
  const vm::TFormat& first = catalogue_.FormatList()[0];
  EXPECT_EQ(first.Extension, ".mp4");
  EXPECT_EQ(first.VideoEncoder, "libx264");
  EXPECT_EQ(first.AudioEncoder, "aac");
  EXPECT_EQ(first.Width, 1280);
  EXPECT_EQ(first.Height, 720);
  EXPECT_EQ(first.Frame_Rate, 0);
  EXPECT_EQ(vm::SplitList(first.FrameRateList).front(), vm::kSourceFrameRateText);
  // Fixed rates stay on offer.
  EXPECT_GE(vm::IndexOfItem(vm::SplitList(first.FrameRateList), "25 fps"), 0);
}

// As a German user sees them: the lists still match the entries' texts, and a saved
// frame rate reads back.
TEST_F(ShippedCatalogue, QuickSettingTextsAndUserRatesUnderADecimalCommaLocale) {
  vmtest::TDecimalCommaLocale german;
  // The test is skipped where the decimal-comma locale cannot be set.
  VM_SKIP_WITHOUT_DECIMAL_COMMA(german);
  // The texts must keep a decimal period under the comma locale; for example, 12200 bit/s shows as
  // "12.2 kbps" and parses back to 12200.
  EXPECT_EQ(vm::AudioBitrateText(128000), "128 kbps");
  EXPECT_EQ(vm::AudioBitrateText(12200), "12.2 kbps");
  EXPECT_EQ(vm::FrameRateText(29.97), "29.97 fps");
  EXPECT_EQ(vm::AudioBitrateFromText("12.2 kbps", 0), 12200);
  EXPECT_DOUBLE_EQ(vm::FrameRateFromText("23.976 fps", 0), 23.976);
  for (const vm::TFormat& f : catalogue_.FormatList()) ExpectDefaultsAmongTheLists(f);

  const std::string dir = vmtest::ScratchDir("catalogue_user_rates_de");
  // Frame_Rate is written with a period, and it must still parse as 29.97 under the comma locale.
  std::ofstream(dir + "User.ini") << "[Save_1]\nIndex=0\nName=Mine\ncategoryid=4\nFrame_Rate=29.97\n";
  vm::TProfileCatalogue withUser;
  ASSERT_TRUE(withUser.Load(vmtest::ProgramDir() + "format.dat", dir + "User.ini")) << withUser.LastError();
  // The user profile is appended after the built-in ones, which is why it is read with back().
  EXPECT_DOUBLE_EQ(withUser.FormatList().back().Frame_Rate, 29.97);
}

TEST_F(ShippedCatalogue, CoversEveryContainerRule) {
  // Finds any profile with this extension and video encoder; an empty fourcc accepts any FourCC.
  auto has = [&](const std::string& ext, const std::string& videoEncoder, const std::string& fourcc = "") {
    for (const vm::TFormat& f : catalogue_.FormatList())
      if (f.Extension == ext && f.VideoEncoder == videoEncoder && (fourcc.empty() || f.FourCC == fourcc))
        return true;
    return false;
  };
  EXPECT_TRUE(has(".3gp", "h263"));
  EXPECT_TRUE(has(".3gp", "mpeg4"));
  EXPECT_TRUE(has(".3g2", "h263"));
  EXPECT_TRUE(has(".mp4", "libx264"));
  EXPECT_TRUE(has(".mp4", "mpeg4"));
  EXPECT_TRUE(has(".mp4", "libx265"));
  // "PS3 " has a trailing space to make four characters.
  EXPECT_TRUE(has(".mp4", "libx264", "PS3 "));
  EXPECT_TRUE(has(".avi", "libxvid"));
  EXPECT_TRUE(has(".avi", "divx"));
  EXPECT_TRUE(has(".flv", "flv"));
  EXPECT_TRUE(has(".wmv", "wmv2"));
  EXPECT_TRUE(has(".asf", "wmv2"));
  EXPECT_TRUE(has(".mpg", "mpeg1video", "mpg1"));
  EXPECT_TRUE(has(".mpg", "mpeg2video", "mpg2"));
  EXPECT_TRUE(has(".mkv", "libx264"));
  EXPECT_TRUE(has(".rm10", "rv10"));
  EXPECT_TRUE(has(".rm20", "rv20"));
  EXPECT_TRUE(has(".ogg", "libtheora"));
  EXPECT_TRUE(has(".webm", "libvpx-vp9"));
  // What people expect today beside the rules.
  EXPECT_TRUE(has(".webm", "libsvtav1"));
  EXPECT_TRUE(has(".mp4", "libsvtav1"));
  EXPECT_TRUE(has(".mov", "libx264"));
  EXPECT_TRUE(has(".gif", "gif"));
  bool uhd = false;
  for (const vm::TFormat& f : catalogue_.FormatList())
    uhd |= f.VideoEncoder == "libx265" && f.Width == 3840 && f.Height == 2160;
  EXPECT_TRUE(uhd);
  // Audio-only formats are matched with an empty video encoder.
  for (const char* audio : {".mp3", ".aac", ".m4a", ".wav", ".ac3", ".flac", ".mp2", ".ogg", ".wma"})
    EXPECT_TRUE(has(audio, "")) << audio;
  EXPECT_GE(catalogue_.IndexOfName("psp - mpeg-4 video (320x240)"), 0);
}

// Every encoder a list offers is one the codec library can open: today's names, or one the
// conversion translates ("divx" is MPEG-4 marked DIVX).
TEST_F(ShippedCatalogue, EncodersExistInTheCodecLibrary) {
  std::string listing;
  // Runs ffmpeg and keeps its encoder listing, with stderr discarded; a non-zero exit status fails
  // the test.
  ASSERT_EQ(vmtest::Run("ffmpeg -hide_banner -encoders 2>/dev/null", &listing), 0);
  // "divx" is accepted here without being looked up in the listing.
  std::set<std::string> known{"divx"};
  std::size_t pos = 0;
  while (pos < listing.size()) {
    const std::size_t end = listing.find('\n', pos);
    // The last line may lack a '\n'; npos then takes the rest of the text.
    const std::string line = listing.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? listing.size() : end + 1;
    // An encoder row starts with a space, has six capability flags and then a space at column 7,
    // and holds its name from column 8 up to the next space. Legend lines contain '=' and are
    // skipped.
    if (line.size() > 8 && line[0] == ' ' && line[7] == ' ' && line.find('=') == std::string::npos)
      known.insert(line.substr(8, line.find(' ', 8) - 8));
  }
  // Confirms that the parse found entries before any profile is checked against them.
  ASSERT_TRUE(known.count("libx264"));
  for (const vm::TFormat& f : catalogue_.FormatList())
    for (const std::string* list : {&f.AudioEnclist, &f.VideoEnclist})
      for (const std::string& name : vm::SplitList(*list))
        EXPECT_TRUE(known.count(name)) << f.Name << ": " << name;
}

}  // namespace
