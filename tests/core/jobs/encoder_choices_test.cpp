// The encoders the profile settings offer: the profile's own first, then what the loaded
// libraries have and the container holds; profiles for one kind of player keep their own.
#include "core/jobs/encoder_choices.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/catalogue/item_texts.h"
#include "core/catalogue/profile_catalogue.h"
#include "engine/ffmpeg_loader.h"
#include "engine/options/codec_compat.h"
#include "support/test_paths.h"

namespace {

using Names = std::vector<std::string>;

class EncoderChoicesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs, vmtest::LibAVDir(), error)) << error;
    ASSERT_TRUE(
        catalogue_.Load(vmtest::ProgramDir() + "format.dat", vmtest::ProgramDir() + "test-work/no-User.ini"));
  }
  static vm::TFormat Profile(const std::string& name) {
    const auto& list = catalogue_.FormatList();
    const auto p =
        std::find_if(list.begin(), list.end(), [&](const vm::TFormat& f) { return f.Name == name; });
    EXPECT_NE(p, list.end()) << name;
    return p == list.end() ? vm::TFormat() : *p;
  }
  static vm::TProfileCatalogue catalogue_;
};

vm::TProfileCatalogue EncoderChoicesTest::catalogue_;

bool Has(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

struct TOfferCase {
  const char* profile;
  Names videoOffered, videoRefused;  // offered where the libraries have them
  Names audioOffered, audioRefused;
};

const TOfferCase kOffers[] = {
    {"MP4 - H.264/AAC (1280x720)",
     {"libx264", "mpeg4", "libx265", "libsvtav1", "libvpx-vp9"},
     {"libvpx", "libtheora", "wmv2", "flv", "h263"},
     {"aac", "libmp3lame", "ac3", "libopus"},
     {"flac", "wmav2", "pcm_s16le", "libopencore_amrnb"}},
    // QuickTime's query says yes to these, its muxer no.
    {"MOV - QuickTime H.264/AAC (1920x1080)",
     {"libx264", "mpeg4"},
     {"libvpx-vp9", "libvpx"},
     {"aac", "alac"},
     {"flac", "libopus"}},
    {"MKV - Matroska H.264 (1280x720)",
     {"libx264", "mpeg4", "libvpx-vp9", "libtheora"},
     {"wmv2", "flv"},
     {"aac", "flac", "libopus"},
     {"wmav2"}},
    {"WebM - VP9/Opus (1280x720)",
     {"libvpx-vp9", "libvpx"},
     {"libx264", "mpeg4"},
     {"libopus", "libvorbis"},
     {"aac"}},
    {"3GP - MPEG-4 (320x240)", {"mpeg4", "libx264"}, {"libx265", "libvpx-vp9"}, {"aac"}, {"libmp3lame"}},
    {"FLV - Flash Video (320x240)", {"flv", "libx264"}, {"mpeg4", "h263"}, {"libmp3lame", "aac"}, {}},
    {"WMV - Windows Media Video (640x480)",
     {"wmv2", "wmv1"},
     {"libx264", "mpeg4"},
     {"wmav2", "wmav1"},
     {"aac"}},
    {"WAV - Uncompressed PCM Audio", {}, {}, {"pcm_s16le", "pcm_s24le"}, {"libmp3lame", "aac", "flac"}},
    {"WMA - Windows Media Audio", {}, {}, {"wmav2", "wmav1"}, {"libmp3lame", "aac"}},
    {"OGG - Vorbis Audio", {}, {}, {"libvorbis", "libopus", "flac"}, {"aac"}},
};

// Each open profile's own encoder leads, then the machine's encoders its container holds.
TEST_F(EncoderChoicesTest, OpenProfilesOfferWhatTheContainerHolds) {
  for (const TOfferCase& c : kOffers) {
    SCOPED_TRACE(c.profile);
    const vm::TFormat p = Profile(c.profile);
    ASSERT_FALSE(vm::ProfileFixesEncoders(p));
    const vm::TEncoderChoices choices = vm::EncoderChoices(p);
    if (p.HasVideo()) {
      ASSERT_FALSE(choices.Video.empty());
      EXPECT_EQ(choices.Video.front(), p.VideoEncoder);
    }
    ASSERT_FALSE(choices.Audio.empty());
    EXPECT_EQ(choices.Audio.front(), p.AudioEncoder);
    for (const std::string& name : c.videoOffered)
      EXPECT_EQ(Has(choices.Video, name), vm::EncoderAvailable(name)) << name;
    for (const std::string& name : c.videoRefused) EXPECT_FALSE(Has(choices.Video, name)) << name;
    for (const std::string& name : c.audioOffered)
      EXPECT_EQ(Has(choices.Audio, name), vm::EncoderAvailable(name)) << name;
    for (const std::string& name : c.audioRefused) EXPECT_FALSE(Has(choices.Audio, name)) << name;
  }
  EXPECT_GT(vm::EncoderChoices(Profile("MP4 - H.264/AAC (1280x720)")).Video.size(), 1u);
}

// Phones, tablets, PSP and PS3, H.263 phones, VCD and DVD, RealMedia: their own lists only,
// also in a user's profile saved from one.
TEST_F(EncoderChoicesTest, ProfilesForOneKindOfPlayerKeepTheirOwnLists) {
  vm::TFormat saved = Profile("Phone - MP4 H.264 HD (1280x720)");
  saved.categoryid = 4;
  saved.Name = "My phone";
  for (const vm::TFormat& p :
       {Profile("3GP - H.263 (176x144)"), Profile("Phone - MP4 H.264 HD (1280x720)"),
        Profile("Tablet - MP4 H.264 (1024x768)"), Profile("PSP - MPEG-4 Video (320x240)"),
        Profile("MPEG-2 - DVD Video (720x576)"), Profile("RM - RealVideo 1.0 (320x240)"), saved}) {
    SCOPED_TRACE(p.Name);
    EXPECT_TRUE(vm::ProfileFixesEncoders(p));
    const vm::TEncoderChoices choices = vm::EncoderChoices(p);
    EXPECT_EQ(choices.Video, vm::SplitList(p.VideoEnclist));
    EXPECT_EQ(choices.Audio, vm::SplitList(p.AudioEnclist));
  }
}

// Names that give the same encoder appear once, the first one kept; the entry's own choice is
// there even when no list has it; an empty list and encoder are the container's "Default".
TEST_F(EncoderChoicesTest, OneNamePerEncoderAndTheEntrysChoiceKept) {
  vm::TFormat p = Profile("MP4 - H.264/AAC (1280x720)");
  p.AudioEnclist = "aac,libfaac";
  const vm::TEncoderChoices choices = vm::EncoderChoices(p, "h264", "mp3");
  EXPECT_EQ(choices.Audio[0], "aac");
  EXPECT_EQ(choices.Audio[1], "mp3");
  EXPECT_FALSE(Has(choices.Audio, "libfaac"));
  EXPECT_FALSE(Has(choices.Audio, "libmp3lame"));
  // "h264" asks libx264 with its old preset, another choice than plain libx264.
  EXPECT_EQ(choices.Video[0], "libx264");
  EXPECT_EQ(choices.Video[1], "h264");

  const vm::TEncoderChoices gif = vm::EncoderChoices(Profile("GIF - Animated GIF (480x270)"));
  EXPECT_EQ(gif.Video, Names{"gif"});
  EXPECT_EQ(gif.Audio, Names{"Default"});
  EXPECT_TRUE(vm::EncoderChoices(Profile("MP3 - MPEG Layer-3 Audio")).Video.empty());
}

}  // namespace
