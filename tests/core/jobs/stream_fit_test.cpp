// The rules that let a source stream be copied instead of converted: only a stream that
// already is what the entry's conversion would make, with nothing to change on the way.
#include <gtest/gtest.h>

#include <functional>

#include "common/main_thread.h"
#include "core/catalogue/format.h"
#include "core/jobs/stream_fit.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "support/test_paths.h"

namespace {

using vm::TAudioStreamInfo;
using vm::TTree;
using vm::TVideoStreamInfo;

// An H.264 720p 2 Mbps / AAC 128 kbps source, as an MP4 camera or encoder writes it.
TVideoStreamInfo Video720() {
  TVideoStreamInfo v;
  v.CodecId = AV_CODEC_ID_H264;
  v.Profile = FF_PROFILE_H264_HIGH;
  v.Level = 31;
  v.Width = 1280;
  v.Height = 720;
  v.StoredHeight = 720;
  v.SampleAspect = 1;
  v.Rotation = 0;
  v.PixelFormat = AV_PIX_FMT_YUV420P;
  v.FrameRateNum = 25;
  v.FrameRateDen = 1;
  v.FieldOrder = AV_FIELD_PROGRESSIVE;
  v.ColorPrimaries = AVCOL_PRI_BT709;
  v.ColorTransfer = AVCOL_TRC_BT709;
  v.ColorSpace = AVCOL_SPC_BT709;
  v.ColorRange = AVCOL_RANGE_MPEG;
  v.BitRate = 2000000;
  return v;
}

TAudioStreamInfo Aac128() {
  TAudioStreamInfo a;
  a.CodecId = AV_CODEC_ID_AAC;
  a.SampleRate = 48000;
  a.Channels = 2;
  a.BitRate = 128000;
  return a;
}

// The entry as the "MP4 - H.264/AAC (1280x720)" profile leaves it.
TTree Mp4Entry() {
  TTree e;
  e.FilePath = "/nowhere/source.mp4";
  e.OutputBase = e.FilePath;
  e.ProfileName = "MP4 - H.264/AAC (1280x720)";
  e.State = "Ready";
  e.Extension = ".mp4";
  e.FourCC = "avc1";
  e.HasVideo = e.HasAudio = true;
  e.SourceWidth = 1280;
  e.SourceHeight = 720;
  e.Width = 1280;
  e.Height = 720;
  e.VideoBitrate = 2500000;
  e.SampleRate = 48000;
  e.AudioBitrate = 128000;
  e.Channels = 2;
  e.VideoEncoder = "libx264";
  e.AudioEncoder = "aac";
  e.Volume = -1;
  e.CopyStreams = vm::kCopyAudio | vm::kCopyVideo;
  return e;
}

struct TFitCase {
  const char* name;
  std::function<void(TTree&, vm::TJobSettings&, TVideoStreamInfo&, TAudioStreamInfo&)> change;
  const char* video;  // the expected misfit, "" when the stream is copied
  const char* audio;
};

class StreamFitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vm::MainThread();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kTranscoderLibs | vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
};

TEST_F(StreamFitTest, CopiesOnlyWhatTheConversionWouldNotChange) {
  const TFitCase cases[] = {
      {"fits", [](auto&, auto&, auto&, auto&) {}, "", ""},
      {"smaller picture in a larger box",
       [](TTree& e, auto&, TVideoStreamInfo& v, auto&) {
         e.SourceWidth = v.Width = 320;
         e.SourceHeight = v.Height = v.StoredHeight = 240;
         v.Level = 13;
       },
       "", ""},
      {"rate a little above, as encoders wander",
       [](auto&, auto&, TVideoStreamInfo& v, TAudioStreamInfo& a) {
         v.BitRate = 2600000, a.BitRate = 130000;
       },
       "", ""},
      {"rates above the profile's",
       [](auto&, auto&, TVideoStreamInfo& v, TAudioStreamInfo& a) {
         v.BitRate = 4000000, a.BitRate = 192000;
       },
       "bit rate", "bit rate"},
      {"rate unknown", [](auto&, auto&, TVideoStreamInfo& v, auto&) { v.BitRate = -1; }, "bit rate", ""},
      {"crop",
       [](TTree& e, auto&, auto&, auto&) {
         e.CropOn = true;
         e.EdgeLeft = 0, e.EdgeTop = 0, e.EdgeRight = 1280, e.EdgeBottom = 720;
       },
       "crop", ""},
      {"effect", [](TTree& e, auto&, auto&, auto&) { e.EffectOn = true; }, "effect", ""},
      {"size target", [](TTree& e, auto&, auto&, auto&) { e.TargetSize = 5; }, "target size", ""},
      {"exact clip", [](TTree& e, auto&, auto&, auto&) { e.ClipOn = true, e.ClipEnd = 1000000; },
       "exact clip", "exact clip"},
      {"quick clip starts at a key frame",
       [](TTree& e, vm::TJobSettings& s, auto&, auto&) {
         e.ClipOn = true, e.ClipEnd = 1000000;
         s.ClipAccurate = false;
       },
       "", ""},
      {"quick clip into Matroska",
       [](TTree& e, vm::TJobSettings& s, auto&, auto&) {
         e.ClipOn = true, e.ClipEnd = 1000000;
         e.Extension = ".mkv";
         s.ClipAccurate = false;
       },
       "quick clip", ""},
      {"Matroska without a clip", [](TTree& e, auto&, auto&, auto&) { e.Extension = ".mkv"; }, "", ""},
      {"merge", [](auto&, vm::TJobSettings& s, auto&, auto&) { s.MergePass = true; }, "merge", "merge"},
      {"other codecs",
       [](auto&, auto&, TVideoStreamInfo& v, TAudioStreamInfo& a) {
         v.CodecId = AV_CODEC_ID_HEVC, v.Profile = FF_PROFILE_HEVC_MAIN;
         a.CodecId = AV_CODEC_ID_MP3;
       },
       "codec", "codec"},
      {"10-bit profile",
       [](auto&, auto&, TVideoStreamInfo& v, auto&) { v.Profile = FF_PROFILE_H264_HIGH_10; }, "profile", ""},
      {"level above what 1080p players take", [](auto&, auto&, TVideoStreamInfo& v, auto&) { v.Level = 52; },
       "level", ""},
      {"picture larger than the box",
       [](TTree& e, auto&, TVideoStreamInfo& v, auto&) {
         e.SourceWidth = v.Width = 1920;
         e.SourceHeight = v.Height = v.StoredHeight = 1080;
         v.Level = 40;
       },
       "frame size", ""},
      {"size typed by the user: bars",
       [](TTree& e, auto&, auto&, auto&) { e.UserSize = true, e.Height = 1080, e.Width = 1440; },
       "frame size", ""},
      {"turned picture", [](auto&, auto&, TVideoStreamInfo& v, auto&) { v.Rotation = 90; }, "rotation", ""},
      {"other frame rate", [](TTree& e, auto&, auto&, auto&) { e.FrameRate = 30; }, "frame rate", ""},
      {"same frame rate given", [](TTree& e, auto&, auto&, auto&) { e.FrameRate = 25; }, "", ""},
      {"4:2:2 source", [](auto&, auto&, TVideoStreamInfo& v, auto&) { v.PixelFormat = AV_PIX_FMT_YUV422P; },
       "pixel format", ""},
      {"interlaced source", [](auto&, auto&, TVideoStreamInfo& v, auto&) { v.FieldOrder = AV_FIELD_TT; },
       "interlaced", ""},
      {"HDR source made SDR",
       [](auto&, auto&, TVideoStreamInfo& v, auto&) {
         v.ColorTransfer = AVCOL_TRC_SMPTE2084, v.ColorPrimaries = AVCOL_PRI_BT2020;
         v.ColorSpace = AVCOL_SPC_BT2020_NCL;
       },
       "colours", ""},
      {"other sample rate", [](auto&, auto&, auto&, TAudioStreamInfo& a) { a.SampleRate = 44100; }, "",
       "sample rate"},
      {"mono source", [](auto&, auto&, auto&, TAudioStreamInfo& a) { a.Channels = 1; }, "", "channels"},
      {"volume changed", [](TTree& e, auto&, auto&, auto&) { e.Volume = 200; }, "", "volume"},
      {"all audio tracks", [](TTree& e, auto&, auto&, auto&) { e.AudioTrack = -1; }, "", "all tracks"},
  };
  for (const TFitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTree entry = Mp4Entry();
    vm::TJobSettings settings{vmtest::ScratchDir("stream_fit"), vmtest::ScratchDir("stream_fit"), true, false,
                              false};
    TVideoStreamInfo video = Video720();
    TAudioStreamInfo audio = Aac128();
    c.change(entry, settings, video, audio);
    vm::TOutputOptions record;
    ASSERT_TRUE(vm::TJobBuilder(settings).BuildOutputOptions(entry, record));
    const vm::TStreamFit fit(entry, record, settings);
    EXPECT_EQ(fit.VideoMisfit(video), c.video);
    EXPECT_EQ(fit.AudioMisfit(audio), c.audio);
  }
}

TEST_F(StreamFitTest, TheEntryChoosesWhichKindsMayBeCopied) {
  TTree entry = Mp4Entry();
  const vm::TJobSettings settings{vmtest::ScratchDir("stream_fit"), vmtest::ScratchDir("stream_fit"), true,
                                  false, false};
  vm::TOutputOptions record;
  ASSERT_TRUE(vm::TJobBuilder(settings).BuildOutputOptions(entry, record));
  const vm::TSourceStreams source{true, Video720(), true, Aac128()};
  const std::pair<int, int> choices[] = {{vm::kCopyAudio | vm::kCopyVideo, vm::kCopyAudio | vm::kCopyVideo},
                                         {vm::kCopyAudio, vm::kCopyAudio},
                                         {0, 0}};
  for (const auto& [chosen, copied] : choices) {
    entry.CopyStreams = chosen;
    EXPECT_EQ(vm::TStreamFit(entry, record, settings).Fitting(source), copied) << chosen;
  }
  vm::TOutputOptions copy = record;
  vm::TStreamFit::ApplyCopies(vm::kCopyVideo, copy);
  EXPECT_EQ(copy.VideoCodec, "copy");
  EXPECT_EQ(copy.AudioCodec, record.AudioCodec);
  EXPECT_EQ(copy.FitCopies, vm::kCopyVideo);
  EXPECT_EQ(vm::TStreamFit::CopiedText(vm::kCopyVideo | vm::kCopyAudio),
            "Video: copied (already fits); Audio: copied (already fits)");
}

// Sound always; pictures in the general MP4/MKV/MOV profiles only, which promise no device.
TEST(ProfileCopyStreams, DefaultsByProfileKind) {
  vm::TFormat general;
  general.categoryid = 1;
  general.Extension = ".mkv";
  EXPECT_EQ(vm::ProfileCopyStreams(general), vm::kCopyAudio | vm::kCopyVideo);
  vm::TFormat psp = general;
  psp.Extension = ".mp4";
  psp.FourCC = "PSP ";
  EXPECT_EQ(vm::ProfileCopyStreams(psp), vm::kCopyAudio);
  vm::TFormat phone = general;
  phone.categoryid = 2;
  EXPECT_EQ(vm::ProfileCopyStreams(phone), vm::kCopyAudio);
  vm::TFormat avi = general;
  avi.Extension = ".avi";
  EXPECT_EQ(vm::ProfileCopyStreams(avi), vm::kCopyAudio);
  vm::TFormat chosen = phone;
  chosen.CopyStreams = vm::kCopyVideo | vm::kCopyAudio;
  EXPECT_EQ(vm::ProfileCopyStreams(chosen), vm::kCopyAudio | vm::kCopyVideo);
}

}  // namespace
