// The audio track choice of an entry: what the settings offer, what its output takes, and
// how a profile keeps "all tracks".
#include "core/catalogue/audio_track_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_format.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/user_profile_writer.h"
#include "core/catalogue/user_profiles.h"
#include "engine/audio_track_numbers.h"
#include "support/test_paths.h"

namespace {

// Two tracks, one per line, each given as language and channels; the choices number them from 1.
const char kTwoTracks[] = "eng, 2 channels\nfre, 1 channel\n";

}  // namespace

TEST(AudioTrackChoice, OffersEachTrackAndAllWhereTheContainerKeepsThem) {
  const struct {
    const char* tracks;
    const char* extension;
    int track;
    std::vector<std::string> items;
    int selected;
    int output;  // the record's track
  } cases[] = {
      {kTwoTracks,
       ".mkv",
       vm::kAllAudioTracks,
       {"Default track", "1: eng, 2 channels", "2: fre, 1 channel", "All tracks"},
       3,
       vm::kAllAudioTracks},
      {kTwoTracks,
       ".MP3",
       vm::kAllAudioTracks,
       {"Default track", "1: eng, 2 channels", "2: fre, 1 channel"},
       0,
       vm::kDefaultAudioTrack},
      {kTwoTracks, ".avi", 2, {"Default track", "1: eng, 2 channels", "2: fre, 1 channel"}, 2, 2},
      {"und, 6 channels\n",
       ".mp4",
       vm::kDefaultAudioTrack,
       {"Default track", "1: und, 6 channels"},
       0,
       vm::kDefaultAudioTrack},
  };
  // In the .mkv case "All tracks" is offered and selected at index 3. The .MP3 case gets no such
  // item, so the selection falls back to index 0 and the output to the default track. An
  // explicitly picked track, 2, stays 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.track));
    vm::TTree e;
    e.AudioTracks = c.tracks;
    e.Extension = c.extension;
    e.AudioTrack = c.track;
    const vm::TAudioTrackChoices choices = vm::AudioTrackChoices(e);
    EXPECT_EQ(choices.Items, c.items);
    // Values runs parallel to Items, one value per offered text.
    ASSERT_EQ(choices.Values.size(), c.items.size());
    EXPECT_EQ(choices.Selected, c.selected);
    // AudioTrackChoices sees the extension as stored, so ".MP3" stays in capitals, while
    // OutputAudioTrack is handed it lowercased.
    EXPECT_EQ(vm::OutputAudioTrack(e, vm::LowerCase(c.extension)), c.output);
  }
}

TEST(AudioTrackChoice, AllTracksComeAndGoWithTheProfile) {
  vm::TFormat keepOne, keepAll;
  keepOne.Name = "one";
  keepAll.Name = "all";
  keepAll.AllAudioTracks = true;
  vm::TTree e;
  e.AudioTrack = 2;
  vm::ApplyProfileToEntry(e, keepOne, 0);
  EXPECT_EQ(e.AudioTrack, 2) << "a picked track stays";
  // A profile with AllAudioTracks replaces the picked track 2 with kAllAudioTracks.
  vm::ApplyProfileToEntry(e, keepAll, 1);
  EXPECT_EQ(e.AudioTrack, vm::kAllAudioTracks);

  // Saved as a user profile and read back, "all" is the profile's.
  const std::string path = vmtest::ScratchDir("audio-track-profile") + "User.ini";
  vm::TIniFile ini(path);
  ASSERT_TRUE(vm::SaveUserProfile(ini, e, "Every track"));
  // The profile built from the keepOne base and the entry must carry the all-tracks flag.
  EXPECT_TRUE(vm::SavedUserProfile(keepOne, e, "Every track").AllAudioTracks);
  // The flag is true even with keepOne as the base, so it is read from the file and not taken from
  // the base.
  EXPECT_TRUE(vm::ReadUserProfile(vm::TIniFile(path), "Save_1", keepOne).AllAudioTracks);

  // The entry now holds all tracks, which keepOne does not keep, so applying it resets the track
  // to the default instead of keeping it.
  vm::ApplyProfileToEntry(e, keepOne, 0);
  EXPECT_EQ(e.AudioTrack, vm::kDefaultAudioTrack);
  ASSERT_TRUE(vm::SaveUserProfile(ini, e, "One track"));
  // Save_1 is read after the second save, and the keepAll base must not bring the flag back.
  EXPECT_FALSE(vm::ReadUserProfile(vm::TIniFile(path), "Save_1", keepAll).AllAudioTracks);
}
