/*
 * Exercises the picture side of TAVProbe on generated clips: Open, then DecodeNextFrame one
 * picture at a time, GetBitmap to grab the held picture, and Seek to move and drop it. Each test
 * makes its own probe, so decode state never carries from one test to the next, while the fixture
 * loads the libraries once per suite. Times are microseconds, so at 25 pictures a second each
 * picture lasts 40000. Error texts are compared exactly, so a changed message in the probe must be
 * changed here too.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/av_entry_points.h"
#include "media/av_probe.h"
#include "probe_fixture.h"

using namespace vm;
using namespace probetest;

using ProbeFrames = ProbeTest;

// Pictures come in presentation order with their own times, B-frames included.
TEST_F(ProbeFrames, DecodesFromTheStartWithPictureTimes) {
  TAVProbe probe;
  ASSERT_TRUE(probe.Open(TenSecondClip()));
  TBitmap bitmap;
  // No picture is held right after Open, so GetBitmap refuses until a decode has succeeded.
  EXPECT_FALSE(probe.GetBitmap(bitmap));
  EXPECT_EQ(probe.LastError(), "picture not ready, please decode first");
  // Twelve pictures reach past the first B-frames (-bf 2), so a decoder that handed them out in
  // stored order would fail the time check.
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(probe.DecodeNextFrame(-1)) << probe.LastError();
    // Picture i must carry i * 40000: picture 3 is at 120000, that is 0.12 s.
    EXPECT_EQ(probe.FramePTS(), i * 40000) << "picture " << i;
    if (i > 0) {
      // PrevFramePTS is the previous picture's time, so it can only be checked from the second
      // picture on.
      EXPECT_EQ(probe.PrevFramePTS(), (i - 1) * 40000);
    }
  }
  // Passing -1 leaves the choice to the probe; the clip's only stream, 0, is both decoded and
  // read.
  EXPECT_EQ(probe.DecodeStream(), 0);
  EXPECT_EQ(probe.PacketStream(), 0);
  EXPECT_EQ(probe.FrameWidth(), 160);
  EXPECT_EQ(probe.FrameHeight(), 120);
  EXPECT_EQ(probe.FramePixelFormat(), AV_PIX_FMT_YUV420P);
  EXPECT_GE(probe.FramePosition(), 0);
  ASSERT_TRUE(probe.GetBitmap(bitmap));
  EXPECT_EQ(bitmap.Width(), 160);
  EXPECT_EQ(bitmap.Height(), 120);
  // Scans row 60 every 8 columns and stops at the first non-zero pixel, proving the grabbed
  // picture is not blank.
  bool coloured = false;
  for (int x = 0; x < 160 && !coloured; x += 8) coloured = bitmap.Pixel(x, 60) != 0;
  EXPECT_TRUE(coloured);

  // Back to the start: the key frame at time 0 again, negative times counting as 0.
  for (std::int64_t start : {std::int64_t{0}, std::int64_t{-5000000}}) {
    // Flags 0 with a time in microseconds; -5000000 is five seconds before the start and must land
    // on the same first key frame as 0.
    ASSERT_TRUE(probe.Seek(0, start)) << probe.LastError();
    // A seek drops the held picture until the next decode.
    EXPECT_FALSE(probe.PictureReady());
    ASSERT_TRUE(probe.DecodeNextFrame(-1));
    EXPECT_EQ(probe.FramePTS(), 0);
    EXPECT_TRUE(probe.KeyFrame());
    EXPECT_EQ(probe.PictureType(), AV_PICTURE_TYPE_I);
  }
}

// The clip has a key frame every 25 pictures, one second, so whichever way the seek rounds it
// lands within 1000000 of 5000000: 4000000 or 6000000 pass, 6100000 fails.
TEST_F(ProbeFrames, SeekToTheMiddleLandsWithinOneKeyFrameInterval) {
  TAVProbe probe;
  ASSERT_TRUE(probe.Open(TenSecondClip()));
  for (TSeekFlags flags : {TSeekFlags{0}, sfBackward}) {
    ASSERT_TRUE(probe.Seek(flags, 5000000)) << probe.LastError();
    ASSERT_TRUE(probe.DecodeNextFrame(-1)) << probe.LastError();
    EXPECT_LE(std::llabs(probe.FramePTS() - 5000000), 1000000) << probe.FramePTS();
    EXPECT_TRUE(probe.KeyFrame());
    TBitmap bitmap;
    EXPECT_TRUE(probe.GetBitmap(bitmap));
  }
}

// Every picture, the decoder's delayed ones included, then a clean end that only a seek
// clears.
TEST_F(ProbeFrames, ReadsToTheEndAndBack) {
  TAVProbe probe;
  ASSERT_TRUE(probe.Open(TenSecondClip()));
  int pictures = 0;
  while (probe.DecodeNextFrame(-1)) ++pictures;
  EXPECT_EQ(pictures, 250);
  EXPECT_TRUE(probe.EndOfStream());
  EXPECT_EQ(probe.LastError(), "stream eof reached.");
  // The end state sticks: decoding again fails with the same message.
  EXPECT_FALSE(probe.DecodeNextFrame(-1));
  EXPECT_EQ(probe.LastError(), "stream eof reached.");
  // Only a seek clears the end state.
  ASSERT_TRUE(probe.Seek(sfBackward, 0));
  EXPECT_FALSE(probe.EndOfStream());
  EXPECT_TRUE(probe.DecodeNextFrame(-1));
  // Close also clears the end flag, frees the decoder and forgets the stream.
  probe.Close();
  EXPECT_FALSE(probe.EndOfStream());
  EXPECT_EQ(probe.DecoderContext(), nullptr);
  EXPECT_EQ(probe.DecodeStream(), -1);
}

TEST_F(ProbeFrames, ByteSeeksWhereTheContainerAllowsThem) {
  const struct {
    std::string file;
    bool works;
  } cases[] = {{vmtest::Generate("probe-bytes.ts",
                                 "-f lavfi -i testsrc=duration=2:size=64x48:rate=10 -c:v mpeg2video"),
                true},
               {TenSecondClip(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TAVProbe probe;
    ASSERT_TRUE(probe.Open(c.file));
    // 188 * 20 = 3760, the figure the refusal message repeats; the transport stream accepts the
    // byte seek, the mp4 file refuses it.
    EXPECT_EQ(probe.Seek(sfByte, 188 * 20), c.works) << probe.LastError();
    if (c.works) {
      EXPECT_TRUE(probe.DecodeNextFrame(-1)) << probe.LastError();
    } else {
      EXPECT_EQ(probe.LastError(), "could not seek to position 3760 bytes");
    }
  }
}

TEST_F(ProbeFrames, StreamChoice) {
  TAVProbe probe;
  ASSERT_TRUE(probe.Open(VideoAudioClip()));
  // In this clip stream 0 is video and 1 audio, so 1 is the wrong kind and 2 is past the end; -1
  // picks the first video stream.
  EXPECT_EQ(probe.SelectVideoStream(1), -1);
  EXPECT_EQ(probe.LastError(), "stream #1 is not video stream.");
  EXPECT_EQ(probe.SelectVideoStream(2), -1);
  EXPECT_EQ(probe.LastError(), "stream index #2 is invalid.");
  EXPECT_EQ(probe.SelectVideoStream(-1), 0);
  ASSERT_TRUE(probe.DecodeNextFrame(0));
  EXPECT_TRUE(probe.PictureReady());
  // Choosing the stream already in use keeps its picture.
  EXPECT_EQ(probe.SelectVideoStream(0), 0);
  EXPECT_TRUE(probe.PictureReady()) << "the same stream keeps its picture";

  TAVProbe tone;
  ASSERT_TRUE(tone.Open(AudioOnlyClip()));
  // An audio-only file has nothing to decode, yet seeking still works because its audio stream
  // serves as the seek stream.
  EXPECT_FALSE(tone.DecodeNextFrame(-1));
  EXPECT_EQ(tone.LastError(), "no video stream.");
  EXPECT_TRUE(tone.Seek(0, 500000)) << tone.LastError();
}

// An image sequence holds one picture: decoding again returns it, seeking is refused.
TEST_F(ProbeFrames, ImageSequence) {
  const std::string first =
      vmtest::Generate("probe-img-001.png", "-f lavfi -i testsrc=size=32x24:rate=1 -frames:v 1 -update 1");
  // Drops the last seven characters, "001.png", and appends "%03d.png", turning
  // ".../probe-img-001.png" into the pattern ".../probe-img-%03d.png".
  const std::string pattern = first.substr(0, first.size() - 7) + "%03d.png";
  TAVProbe probe;
  ASSERT_TRUE(probe.Open(pattern, "image2")) << probe.LastError();
  ASSERT_TRUE(probe.DecodeNextFrame(-1)) << probe.LastError();
  const std::int64_t time = probe.FramePTS();
  // Decoding past the single picture returns it again with the same time and no end of stream.
  EXPECT_TRUE(probe.DecodeNextFrame(-1));
  EXPECT_EQ(probe.FramePTS(), time);
  EXPECT_FALSE(probe.EndOfStream());
  EXPECT_FALSE(probe.Seek(0, 0));
  EXPECT_EQ(probe.LastError(), "\"image2\" format cannot to be seeked.");
  TBitmap bitmap;
  EXPECT_TRUE(probe.GetBitmap(bitmap));
  EXPECT_EQ(bitmap.Width(), 32);
}
