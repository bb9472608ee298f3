/*
 * Checks what TAVProbe reports about an opened file: stream counts, the first stream of each kind,
 * the file, video and audio records, and the error text each refusal leaves. A probe is closed,
 * where every count is -1 and queries fail with "file not loaded."; opened by Open, owning its
 * context; or attached by AttachContext, only describing a context that another probe owns. Inputs
 * are generated clips, damaged copies of them and, when present, a shared media folder checked
 * against ffprobe. One test unloads the libraries and ends by loading them back, which the tests
 * after it need.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/text_format.h"
#include "engine/av_entry_points.h"
#include "media/av_probe.h"
#include "probe_fixture.h"

namespace fs = std::filesystem;
using namespace vm;
using namespace probetest;

namespace {

// The marks of a record that no query has filled: -1 for numbers, -1.0f for the aspect ratio and
// an empty codec name.
void ExpectEmpty(const TVideoStreamInfo& v) {
  EXPECT_EQ(v.Width, -1);
  EXPECT_EQ(v.Height, -1);
  EXPECT_EQ(v.BitRate, -1);
  EXPECT_EQ(v.DurationUs, -1);
  EXPECT_EQ(v.FrameRateNum, -1);
  EXPECT_EQ(v.AspectRatio, -1.0f);
  EXPECT_EQ(v.CodecName, "");
}

// Every count and first-stream index is -1, not 0, when no file is loaded, so -1 tells "nothing
// loaded" apart from "none of this kind".
void ExpectClosed(TCustomAVProbe& probe) {
  EXPECT_EQ(probe.FormatContext(), nullptr);
  EXPECT_EQ(probe.FileSize(), -1);
  for (int count : {probe.StreamCount(), probe.ProgramCount(), probe.AudioStreamCount(),
                    probe.VideoStreamCount(), probe.SubtitleStreamCount(), probe.FirstAudioStream(),
                    probe.FirstVideoStream(), probe.FirstSubtitleStream()})
    EXPECT_EQ(count, -1);
}

}  // namespace

using ProbeFacts = ProbeTest;

TEST_F(ProbeFacts, FileAndStreamFacts) {
  const std::string file = VideoAudioClip();
  TAVProbe probe;
  ASSERT_TRUE(probe.Open(file)) << probe.LastError();
  // Open owns the context it creates, and ForcedFormat stays empty when no format was named.
  EXPECT_TRUE(probe.OwnsContext());
  EXPECT_EQ(probe.ForcedFormat(), "");
  EXPECT_EQ(probe.FileSize(), static_cast<std::int64_t>(fs::file_size(file)));
  EXPECT_EQ(probe.StreamCount(), 2);
  EXPECT_EQ(probe.ProgramCount(), 0);
  EXPECT_EQ(probe.VideoStreamCount(), 1);
  EXPECT_EQ(probe.AudioStreamCount(), 1);
  EXPECT_EQ(probe.SubtitleStreamCount(), 0);
  EXPECT_EQ(probe.FirstVideoStream(), 0);
  EXPECT_EQ(probe.FirstAudioStream(), 1);
  EXPECT_EQ(probe.FirstSubtitleStream(), -1);
  // With a video stream present, the seek stream is the first video stream.
  EXPECT_EQ(probe.SeekStream(), 0);

  TFileStreamInfo file_info;
  probe.GetFileStreamInfo(file_info);
  // File times are microseconds: the two-second clip gives 2000000.
  EXPECT_EQ(file_info.Duration, 2000000);
  EXPECT_EQ(file_info.StartTime, 0);
  EXPECT_GT(file_info.BitRate, 0);
  EXPECT_EQ(file_info.Title, "Probe_Clip");
  EXPECT_EQ(file_info.Album, "");

  TVideoStreamInfo video;
  probe.GetVideoStreamInfo(video);
  EXPECT_EQ(video.Width, 160);
  EXPECT_EQ(video.Height, 120);
  EXPECT_FLOAT_EQ(video.AspectRatio, 160.0f / 120.0f);
  EXPECT_EQ(video.PixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.FrameRateNum, 25);
  EXPECT_EQ(video.FrameRateDen, 1);
  // Codec names read short name, then long name in parentheses.
  EXPECT_EQ(video.CodecName, "mpeg4(MPEG-4 part 2)");
  EXPECT_EQ(video.StartTimeUs, 0);
  EXPECT_EQ(video.DurationUs, 2000000);
  // Duration counts in the stream's time base of 1/12800, so two seconds make 2 * 12800 = 25600,
  // while DurationUs gives microseconds.
  EXPECT_EQ(video.Duration, 2 * 12800);
  // An untagged stream reports "und".
  EXPECT_EQ(video.Language, "und");

  TAudioStreamInfo audio;
  probe.GetAudioStreamInfo(audio);
  EXPECT_EQ(audio.Channels, 1);
  EXPECT_EQ(audio.SampleRate, 44100);
  EXPECT_EQ(audio.SampleFormat, AV_SAMPLE_FMT_FLTP);
  EXPECT_EQ(audio.Language, "eng");
  EXPECT_EQ(audio.CodecName, "aac(AAC (Advanced Audio Coding))");
  // The audio duration is allowed to differ from two seconds by up to 30000 microseconds.
  EXPECT_NEAR(static_cast<double>(audio.DurationUs), 2000000, 30000);

  TAudioStreamInfo byIndex;
  // The index form reads the named stream rather than the first of its kind.
  probe.GetAudioStreamInfo(1, byIndex);
  EXPECT_EQ(byIndex.SampleRate, 44100);
}

// Every refusal leaves the record at -1 and says why.
TEST_F(ProbeFacts, StreamQueriesThatFail) {
  TAVProbe tone, video, closed;
  ASSERT_TRUE(tone.Open(AudioOnlyClip()));
  ASSERT_TRUE(video.Open(VideoOnlyClip()));
  ASSERT_TRUE(closed.Open(VideoOnlyClip()));
  closed.Close();
  ExpectClosed(closed);
  // Without video, the first audio stream, here 0, becomes the seek stream.
  EXPECT_EQ(tone.SeekStream(), 0) << "audio is sought when there is no video";

  const struct {
    TAVProbe* probe;
    int index;
    bool audio;
    const char* error;
  } cases[] = {
      {&tone, -1, false, "no video stream."},
      {&tone, 0, false, "stream #0 is not video stream."},
      {&tone, 1, false, "stream index #1 is invalid."},
      {&video, -1, true, "no audio stream."},
      {&video, 0, true, "stream #0 is not audio stream."},
      {&closed, -1, false, "file not loaded."},
      {&closed, 0, true, "file not loaded."},
  };
  // Index -1 asks for the first stream of the kind, so the message names the missing kind; a wrong
  // kind and a too-large index have messages of their own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    if (c.audio) {
      TAudioStreamInfo info;
      c.probe->GetAudioStreamInfo(c.index, info);
      EXPECT_EQ(info.SampleRate, -1);
      EXPECT_EQ(info.Channels, -1);
      EXPECT_EQ(info.Language, "");
    } else {
      TVideoStreamInfo info;
      c.probe->GetVideoStreamInfo(c.index, info);
      ExpectEmpty(info);
    }
    EXPECT_EQ(c.probe->LastError(), c.error);
  }
  TFileStreamInfo fileInfo;
  // A closed probe leaves the file record at -1 and gives an empty information text.
  closed.GetFileStreamInfo(fileInfo);
  EXPECT_EQ(fileInfo.Duration, -1);
  EXPECT_EQ(fileInfo.BitRate, -1);
  EXPECT_EQ(closed.GetInfoText(), "");
  EXPECT_EQ(closed.LastError(), "file not loaded.");
  EXPECT_FALSE(closed.DecodeNextFrame(-1));
  EXPECT_FALSE(closed.Seek(0, 0));
  EXPECT_EQ(closed.LastError(), "file not loaded.");
}

// A time base with denominator 0 is repaired in the stream, not divided by.
TEST_F(ProbeFacts, RepairsABrokenTimeBase) {
  // The denominator takes the numerator, or 1 when the numerator is also 0: {1000, 0} becomes
  // 1000/1000, shown reduced as "1/1", and {0, 0} becomes 0/1.
  const struct { AVRational broken, repaired; } cases[] = {{{1000, 0}, {1000, 1000}}, {{0, 0}, {0, 1}}};
  for (const auto& c : cases) {
    TAVProbe probe;
    ASSERT_TRUE(probe.Open(VideoOnlyClip()));
    AVStream& stream = *probe.FormatContext()->streams[0];
    // Breaks the time base in place through the probe's own context, which GetVideoStreamInfo then
    // has to repair.
    stream.time_base = c.broken;
    TVideoStreamInfo info;
    probe.GetVideoStreamInfo(info);
    EXPECT_EQ(stream.time_base.num, c.repaired.num);
    EXPECT_EQ(stream.time_base.den, c.repaired.den);
    EXPECT_EQ(info.Width, 96);
    EXPECT_NE(probe.GetInfoText().find(Format(", %d/%d: Video: ", c.repaired.num == 0 ? 0 : 1, 1)),
              std::string::npos)
        << probe.GetInfoText();
  }
}

TEST_F(ProbeFacts, ForcedFormats) {
  TAVProbe probe;
  // A format name unknown to the library fails before any file is read and leaves the probe
  // closed.
  EXPECT_FALSE(probe.Open(AudioOnlyClip(), "no_such_format"));
  EXPECT_EQ(probe.LastError(), "Unknown input format: no_such_format");
  ExpectClosed(probe);
  ASSERT_TRUE(probe.Open(AudioOnlyClip(), "wav"));
  EXPECT_EQ(probe.ForcedFormat(), "wav");
  probe.Close();
  // Close forgets the forced format as well.
  EXPECT_EQ(probe.ForcedFormat(), "");
}

// An attached context is described but belongs to its reader: no seeking or decoding,
// and closing the probe leaves it open.
TEST_F(ProbeFacts, AttachedContext) {
  TAVProbe owner, attached;
  ASSERT_TRUE(owner.Open(VideoAudioClip()));
  // The attached probe borrows the owner's context, so it reports the same counts, size and text.
  ASSERT_TRUE(attached.AttachContext(owner.FormatContext()));
  EXPECT_FALSE(attached.OwnsContext());
  EXPECT_EQ(attached.StreamCount(), 2);
  EXPECT_EQ(attached.FileSize(), owner.FileSize());
  EXPECT_EQ(attached.GetInfoText(), owner.GetInfoText());
  // A borrowed context is read-only: seeking is refused, no video stream is chosen and nothing
  // decodes.
  EXPECT_FALSE(attached.Seek(0, 0));
  EXPECT_EQ(attached.LastError(), "file cannot be seeked, handle is readonly.");
  EXPECT_EQ(attached.SelectVideoStream(-1), -1);
  EXPECT_FALSE(attached.DecodeNextFrame(-1));
  attached.Close();
  ExpectClosed(attached);
  // The owner still decodes after the attached probe closed, so Close left the borrowed context
  // open.
  EXPECT_TRUE(owner.DecodeNextFrame(-1)) << owner.LastError();
  // Attaching null succeeds and simply leaves the probe closed.
  EXPECT_TRUE(attached.AttachContext(nullptr));
  ExpectClosed(attached);
}

TEST_F(ProbeFacts, MissingLibrariesAreReportedInOrder) {
  // Unload goes through the loader's single instance, so every probe sees the libraries gone; the
  // codec library is the first one Open reports missing.
  TFFmpegLoader::Instance().Unload(kProbeLibs);
  TAVProbe probe;
  EXPECT_FALSE(probe.AVLibLoaded());
  EXPECT_FALSE(probe.Open(AudioOnlyClip()));
  EXPECT_EQ(probe.LastError(), "LibAVCodec not loaded.");
  EXPECT_FALSE(probe.AttachContext(nullptr));
  // A directory that does not exist makes the load fail with a "Load library " message.
  EXPECT_FALSE(probe.LoadAVLib(vmtest::ScratchDir("no-libav") + "LibAV"));
  EXPECT_NE(probe.LastError().find("Load library "), std::string::npos) << probe.LastError();
  // Loading from the real directory puts back what the fixture loaded, so later tests find the
  // libraries again.
  ASSERT_TRUE(probe.LoadAVLib(vmtest::LibAVDir())) << probe.LastError();
  EXPECT_TRUE(probe.AVLibLoaded());
  EXPECT_TRUE(probe.Open(AudioOnlyClip()));
}

// Broken and wrong inputs fail with a message that names the file, or open and then
// read to a clean end; never a crash or a hang.
TEST_F(ProbeFacts, BadInputs) {
  const std::string dir = vmtest::ScratchDir("probe-bad");
  const std::string good = TenSecondClip();
  // Reads a whole file into a string through its stream buffer.
  auto read = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  const std::string bytes = read(good);
  const std::string stream = read(vmtest::Generate(
      "probe-10s.ts", "-f lavfi -i testsrc=duration=10:size=160x120:rate=25 -c:v mpeg2video -g 25"));
  auto write = [&dir](const std::string& name, const std::string& content) {
    std::ofstream(dir + name, std::ios::binary) << content;
    return dir + name;
  };
  std::string garbled = bytes;
  // Overwrites every seventh byte of the middle third with a value made from its position, leaving
  // head and tail intact.
  for (std::size_t i = garbled.size() / 3; i < garbled.size() * 2 / 3; i += 7)
    garbled[i] = static_cast<char>(i * 31);
  // A directory with a media file's name, so opening it fails in a different way from a missing
  // file.
  fs::create_directory(dir + "folder.mp4");

  const struct {
    std::string file;
    bool opens;
    // Each expected error is the file name followed by this text.
    std::string error;  // after the file name
  } cases[] = {
      {dir + "missing.mp4", false, ": no such file or directory"},
      {write("empty.mp4", ""), false, ": Unknown format"},
      {write("text.mp4", "This is not a video, only a few words of text.\n"), false, ": Unknown format"},
      {dir + "folder.mp4", false, ": Error while opening file"},
      // The index of this one is at its end.
      {write("truncated.mp4", bytes.substr(0, bytes.size() / 2)), false, ": Unknown format"},
      {write("truncated.ts", stream.substr(0, stream.size() / 2)), true, ""},
      {write("garbled.mp4", garbled), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TAVProbe probe;
    if (!c.opens) {
      EXPECT_FALSE(probe.Open(c.file));
      EXPECT_EQ(probe.LastError(), c.file + c.error);
      ExpectClosed(probe);
      continue;
    }
    ASSERT_TRUE(probe.Open(c.file)) << probe.LastError();
    EXPECT_NE(probe.GetInfoText(), "");
    int pictures = 0;
    while (probe.DecodeNextFrame(-1) && pictures < 1000) ++pictures;
    EXPECT_LT(pictures, 250) << "the damaged part yields fewer pictures than the whole clip";
    EXPECT_TRUE(probe.EndOfStream());
    EXPECT_EQ(probe.LastError(), "stream eof reached.");
    // After the end of a damaged file, a seek to the start works and decoding resumes.
    EXPECT_TRUE(probe.Seek(0, 0)) << probe.LastError();
    EXPECT_TRUE(probe.DecodeNextFrame(-1)) << probe.LastError();
  }
}

// Every shared sample opens or says why; opened ones agree with ffprobe.
TEST_F(ProbeFacts, SharedMediaAgreesWithFFprobe) {
  const std::string root = vmtest::SharedMediaDir();
  // Skips rather than fails when no shared media folder is set up.
  if (root.empty()) GTEST_SKIP() << "no shared media";
  int opened = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // SOURCES.tsv lists the samples and is not media itself.
    if (!entry.is_regular_file() || entry.path().filename() == "SOURCES.tsv") continue;
    const std::string file = entry.path().string();
    SCOPED_TRACE(file);
    TAVProbe probe;
    if (!probe.Open(file)) {
      EXPECT_NE(probe.LastError(), "");
      continue;
    }
    ++opened;
    std::string out;
    vmtest::Run(
        "ffprobe -v quiet -show_entries "
        "stream=index,codec_type:stream_disposition=attached_pic:format=duration "
        "-of csv=p=0 '" +
            file + "'",
        &out);
    // "index,type,attached_pic" per stream (repeated for each program), the duration alone.
    std::map<int, std::string> types;
    double duration = -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      // A line without a comma is the format's duration when it starts with a digit; anything
      // else, such as "N/A", leaves duration at -1.
      const std::size_t comma = line.find(',');
      if (comma == std::string::npos) {
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) duration = std::stod(line);
        continue;
      }
      const std::size_t end = line.find(',', comma + 1);
      // The kind is the field between the first two commas, or the rest of the line when there is
      // no second comma.
      std::string type = line.substr(comma + 1, end == std::string::npos ? end : end - comma - 1);
      // A cover picture is not video.
      if (type == "video" && end != std::string::npos && line.substr(end + 1) == "1") type = "cover";
      // Keyed by stream index, so a stream printed again for each program that holds it is counted
      // once.
      types[std::stoi(line.substr(0, comma))] = type;
    }
    int video = 0, audio = 0;
    for (const auto& [index, type] : types) {
      // Each comparison adds 1 for a match and 0 otherwise.
      video += type == "video";
      audio += type == "audio";
    }
    const int streams = static_cast<int>(types.size());
    EXPECT_EQ(probe.VideoStreamCount(), video);
    EXPECT_EQ(probe.AudioStreamCount(), audio);
    EXPECT_EQ(probe.StreamCount(), streams);
    TFileStreamInfo info;
    probe.GetFileStreamInfo(info);
    if (duration >= 0)
      EXPECT_NEAR(info.Duration / 1e6, duration, 0.05 + duration * 0.01);
    else
      EXPECT_EQ(info.Duration, -1);
    // The bitmap is only checked when the file has video and a picture actually decoded.
    if (probe.VideoStreamCount() > 0 && probe.DecodeNextFrame(-1)) {
      TBitmap bitmap;
      EXPECT_TRUE(probe.GetBitmap(bitmap)) << probe.LastError();
      // The picture as shown, as the stream's facts give it.
      TVideoStreamInfo video;
      probe.GetVideoStreamInfo(video);
      // The grabbed picture has the size the stream record reports, which for a turned clip is the
      // size as shown.
      EXPECT_EQ(bitmap.Width(), video.Width);
      EXPECT_EQ(bitmap.Height(), video.Height);
    }
  }
  EXPECT_GT(opened, 0);
}

namespace {

// Left half white, right half grey, stored 256x144 with a display turn of a quarter.
std::string TurnedClip() {
  // A 128-wide white picture padded on the right to 256 with grey; the second step copies the
  // stream and only adds the rotate tag.
  const std::string halves = vmtest::Generate(
      "probe-halves.mp4",
      "-f lavfi -i color=white:size=128x144:duration=0.4:rate=10,pad=256:144:0:0:gray -c:v mpeg4 -q:v 2");
  return vmtest::Generate("probe-turned.mp4", "-i '" + halves + "' -c copy -metadata:s:v rotate=90");
}

}  // namespace

// The stream facts and grabbed pictures describe the picture as a player shows it.
TEST_F(ProbeFacts, SizesAreThoseOfThePictureAsShown) {
  const std::string media = vmtest::SharedMediaDir();
  struct Case {
    std::string file;
    int width, height, rotation;  // rotation -1: a quarter turn either way
    double sampleAspect;
  };
  std::vector<Case> cases = {
      {TurnedClip(), 144, 256, -1, 1.0},
      {vmtest::Generate("probe-wide-pixels.mp4",
                        "-f lavfi -i testsrc=duration=0.4:size=640x360:rate=10,setsar=2 -c:v mpeg4"),
       640, 360, 0, 2.0},
  };
  if (!media.empty()) {
    cases.push_back({media + "mp4/video_rotation_90.mp4", 60, 100, 90, 1.0});  // a phone's portrait clip
    // A sample aspect of 0 means the file gives none, and then the aspect ratio is not checked.
    cases.push_back({media + "mp4/IMG_0034.MOV", 568, 320, 180, 0.0});         // upside down
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TAVProbe probe;
    ASSERT_TRUE(probe.Open(c.file)) << probe.LastError();
    TVideoStreamInfo video;
    probe.GetVideoStreamInfo(video);
    EXPECT_EQ(video.Width, c.width);
    EXPECT_EQ(video.Height, c.height);
    if (c.rotation < 0) {
      // Rotation % 180 == 90 accepts both 90 and 270.
      EXPECT_EQ(video.Rotation % 180, 90);
    } else {
      EXPECT_EQ(video.Rotation, c.rotation);
    }
    EXPECT_DOUBLE_EQ(video.SampleAspect, c.sampleAspect);
    if (c.sampleAspect > 0) {
      // The aspect ratio is the sample aspect times width over height: 2.0 * 640 / 360 is about
      // 3.56.
      EXPECT_FLOAT_EQ(video.AspectRatio, static_cast<float>(c.sampleAspect * c.width / c.height));
    }
    ASSERT_TRUE(probe.DecodeNextFrame(-1)) << probe.LastError();
    TBitmap bitmap;
    ASSERT_TRUE(probe.GetBitmap(bitmap));
    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.Height(), c.height);
  }

  // Turned the same way as ffmpeg's own turning: the white half lands where it puts it.
  TAVProbe probe;
  ASSERT_TRUE(probe.Open(TurnedClip()));
  ASSERT_TRUE(probe.DecodeNextFrame(-1));
  TBitmap bitmap;
  ASSERT_TRUE(probe.GetBitmap(bitmap));
  std::string upright;
  // ffmpeg turns the picture by the rotate tag by default; as one grey byte per pixel the upright
  // picture is 144 wide and 256 tall.
  vmtest::Run("ffmpeg -v error -i '" + TurnedClip() + "' -frames:v 1 -f rawvideo -pix_fmt gray -", &upright);
  ASSERT_EQ(upright.size(), 144u * 256u);
  for (int y : {10, 245}) {
    // Column 72 of row y sits at y * 144 + 72, so row 245 is byte 35352.
    const bool white = static_cast<unsigned char>(upright[static_cast<std::size_t>(y) * 144 + 72]) > 200;
    // The bitmap's low byte above 200 must match whether ffmpeg's picture is white at the same
    // place, near the top and near the bottom.
    EXPECT_EQ((bitmap.Pixel(72, y) & 0xff) > 200, white) << "row " << y;
  }
}

// A song's cover picture is not video: the file has audio only, and the frame grabber and
// the seek stream leave the picture alone.
TEST_F(ProbeFacts, CoverArtIsNotVideo) {
  const std::string cover =
      vmtest::Generate("probe-cover.png", "-f lavfi -i testsrc=size=171x144 -frames:v 1");
  const std::string tone = "-f lavfi -i sine=duration=1:sample_rate=44100 -i '" + cover + "' -map 0 -map 1 ";
  for (const auto& [name, codecs] :
       std::vector<std::pair<std::string, std::string>>{{"probe-cover.mp3", "-c:a libmp3lame -c:v mjpeg"},
                                                        {"probe-cover.m4a", "-c:a aac -c:v png"},
                                                        {"probe-cover.flac", "-c:a flac -c:v png"}}) {
    SCOPED_TRACE(name);
    // The attached_pic disposition marks the picture stream as a cover.
    const std::string file = vmtest::Generate(name, tone + codecs + " -disposition:v attached_pic");
    TAVProbe probe;
    ASSERT_TRUE(probe.Open(file)) << probe.LastError();
    EXPECT_EQ(probe.StreamCount(), 2);
    // The cover counts as a stream but not as video, so audio is both the only kind counted and
    // the seek stream.
    EXPECT_EQ(probe.VideoStreamCount(), 0);
    EXPECT_EQ(probe.FirstVideoStream(), -1);
    EXPECT_EQ(probe.AudioStreamCount(), 1);
    EXPECT_EQ(probe.SeekStream(), probe.FirstAudioStream());
    TVideoStreamInfo video;
    probe.GetVideoStreamInfo(video);
    ExpectEmpty(video);
    EXPECT_EQ(probe.LastError(), "no video stream.");
    EXPECT_FALSE(probe.DecodeNextFrame(-1));
  }
}
