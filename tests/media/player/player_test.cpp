/*
 * Plays generated and shared media through the PlayerTest fixture and checks what reaches the
 * recording surface, the event log and the player's getters. Each test opens a file paused or
 * playing, waits with Eventually or the log's bounded waits, then asserts on pictures, grey
 * levels, stream indices, positions or states. Timing-dependent expectations are written with
 * tolerances: grey thresholds a few levels off exact, and gaps checked as lower bounds. TearDown's
 * Stop(true) ends any playback a test leaves open.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "player_test_support.h"

namespace {

using vm::psEnd;
using vm::psPause;
using vm::psPlay;
using vm::psResume;
using vm::psStop;
using vmtest::PlayerTest;

// Every picture's grey level tells its time: 50 per second (0 at the start).
std::string GreyRamp() {
  // Luma rises 50 per second up to 250. "-g 1" makes every picture a key frame, so a seek lands on
  // its exact picture, e.g. 2 s shows grey 100 and 4 s shows 200.
  return vmtest::Generate("player_ramp.avi",
                          "-f lavfi -i color=black:size=160x120:rate=25:duration=5,"
                          "geq=lum='min(250\\,T*50)':cb=128:cr=128 -c:v mpeg4 -q:v 2 -g 1");
}

// Two seconds at 25 fps with "-bf 2", so the decoder holds pictures back until it is flushed. The
// last picture starts at 49 × 40 ms = 1.96 s.
std::string ShortAV() {
  return vmtest::Generate(
      "player_av.mp4",
      "-f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i sine=frequency=440:duration=2 "
      "-c:v libx264 -preset ultrafast -bf 2 -pix_fmt yuv420p -c:a aac -shortest");
}

TEST_F(PlayerTest, OpenPausedShowsTheFirstPicture) {
  ASSERT_TRUE(player_.Open(ShortAV(), &surface_, true)) << player_.LastError();
  ASSERT_TRUE(Eventually([&] { return surface_.Shows() > 0; }));
  EXPECT_TRUE(player_.IsPaused());
  std::int64_t pts = -1;
  const vm::TBitmap& picture = player_.CurrentFrame(pts);
  EXPECT_EQ(pts, 0);
  EXPECT_EQ(picture.Width(), 320);
  EXPECT_EQ(picture.Height(), 240);
  // The stream indices follow the order of the two lavfi inputs: video first, sound second.
  EXPECT_EQ(player_.VideoStreamIndex(), 0);
  EXPECT_EQ(player_.AudioStreamIndex(), 1);
  // Pause while paused does nothing and posts nothing.
  player_.Pause();
  player_.Stop(true);
  // Opening paused still posts psPlay first. The extra Pause adds nothing, and Stop posts psStop.
  EXPECT_EQ(events_.States(), (std::vector<vm::TPlayState>{psPlay, psStop}));
  EXPECT_EQ(player_.VideoStreamIndex(), -1);
  EXPECT_TRUE(player_.IsPaused());
}

TEST_F(PlayerTest, PlaysToTheEndAndReportsTheDurationOnce) {
  ASSERT_TRUE(player_.Open(ShortAV(), &surface_, false)) << player_.LastError();
  ASSERT_TRUE(events_.WaitState(psEnd));
  // The format context's duration is in microseconds, the same unit as the reported positions.
  const std::int64_t duration = player_.Probe().FormatContext()->duration;
  // The decoder's held-back pictures are shown too: the last picture is the file's last.
  ASSERT_TRUE(Eventually([&] {
    std::int64_t pts = -1;
    player_.CurrentFrame(pts);
    // 1960000 is the 50th picture's time. It is shown only if the held-back pictures are drained
    // at the end.
    return pts == 1960000;
  }));
  ASSERT_TRUE(events_.WaitFor([&] {
    return events_.Count(psEnd) > 0 && !events_.PositionsLocked().empty() &&
           events_.PositionsLocked().back() == duration;
  }));
  // A while longer at the end reports nothing new.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  player_.Stop(true);
  const std::vector<std::int64_t> positions = events_.Positions();
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(std::count(positions.begin(), positions.end(), duration), 1);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // Positions at least 10 ms apart (the end itself is always told).
  for (std::size_t i = 1; i + 1 < positions.size(); ++i) EXPECT_GT(positions[i] - positions[i - 1], 10000);
}

// While the owner is busy with one event, state changes merge into the newest; a Resume
// while playing and a Pause while paused post nothing.
TEST_F(PlayerTest, StateEventsCoalesceWhileTheOwnerIsBusy) {
  std::mutex lock;
  std::condition_variable changed;
  bool release = false;
  std::vector<vm::TPlayState> seen;
  // The handler blocks inside psPlay until release is set. This keeps the event thread busy, so
  // later state changes wait in the queue and merge.
  player_.OnState = [&](vm::TFFBaseComponent*, vm::TPlayState state) {
    std::unique_lock<std::mutex> hold(lock);
    seen.push_back(state);
    changed.notify_all();
    if (state == psPlay) changed.wait(hold, [&] { return release; });
  };
  ASSERT_TRUE(player_.Open(ShortAV(), &surface_, false));
  {
    std::unique_lock<std::mutex> hold(lock);
    // Waits, at most 60 s, for psPlay to reach the handler, so the calls below happen while it is
    // blocked.
    ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(60), [&] { return !seen.empty(); }));
  }
  // Already playing, so Resume posts nothing. Pause, Resume and Pause merge into one queued Pause,
  // and the second Pause finds the player paused.
  player_.Resume();
  EXPECT_EQ(player_.State(), psPlay);
  player_.Pause();
  player_.Resume();
  player_.Pause();
  player_.Pause();
  {
    std::lock_guard<std::mutex> hold(lock);
    release = true;
    changed.notify_all();
  }
  // The handler is released before Stop, and the expected sequence delivers the merged Pause
  // before psStop.
  player_.Stop(true);
  EXPECT_EQ(seen, (std::vector<vm::TPlayState>{psPlay, psPause, psStop}));
}

TEST_F(PlayerTest, NoPictureDecodedBeforeASeekIsShownAfterIt) {
  ASSERT_TRUE(player_.Open(GreyRamp(), &surface_, false)) << player_.LastError();
  ASSERT_TRUE(Eventually([&] { return surface_.Shows() > 3; }));
  // Flags 0, unlike sfKeyFrame, and a target of 4 s, where grey is 200. Before the seek only
  // early, dark pictures were shown, so any grey at or below 190 after the first bright one would
  // be a pre-seek picture.
  player_.Seek(0, 4000000);
  ASSERT_TRUE(Eventually([&] { return !surface_.Greys().empty() && surface_.Greys().back() > 190; }));
  player_.Stop(true);
  const std::vector<int> greys = surface_.Greys();
  const auto firstBright = std::find_if(greys.begin(), greys.end(), [](int g) { return g > 190; });
  EXPECT_TRUE(std::all_of(firstBright, greys.end(), [](int g) { return g > 190; }));
}

TEST_F(PlayerTest, ASeekWhileAnotherIsPendingIsIgnored) {
  ASSERT_TRUE(player_.Open(GreyRamp(), &surface_, true));
  ASSERT_TRUE(Eventually([&] { return surface_.Shows() > 0; }));
  player_.Seek(0, 2000000);
  // The second seek is issued while the first is pending. Grey near 100 (2 s × 50, less 5 for
  // coding loss) and pts 2000000 show that only the first seek took effect.
  player_.Seek(0, 4000000);
  ASSERT_TRUE(Eventually([&] { return !surface_.Greys().empty() && surface_.Greys().back() >= 95; }));
  std::int64_t pts = -1;
  player_.CurrentFrame(pts);
  EXPECT_EQ(pts, 2000000);
}

TEST_F(PlayerTest, SeeksAreLimitedToTheFile) {
  ASSERT_TRUE(player_.Open(GreyRamp(), &surface_, true));
  ASSERT_TRUE(Eventually([&] { return surface_.Shows() > 0; }));
  // Beyond the end: the last pictures.
  player_.Seek(0, 60000000);
  ASSERT_TRUE(Eventually([&] { return surface_.Greys().back() >= 240; }));
  // Back to the start (and before it).
  player_.Seek(0, -5);
  ASSERT_TRUE(Eventually([&] { return surface_.Greys().back() <= 2; }));
  std::int64_t pts = -1;
  player_.CurrentFrame(pts);
  EXPECT_EQ(pts, 0);
}

TEST_F(PlayerTest, AudioOnlyPlaysWithTheWaveformToItsEnd) {
  const std::string file =
      vmtest::Generate("player_tone.wav", "-f lavfi -i sine=frequency=300:duration=1 -ac 2 -c:a pcm_s16le");
  // One second of stereo PCM in WAV, so the file has an audio stream and no video stream.
  ASSERT_TRUE(player_.Open(file, &surface_, false)) << player_.LastError();
  EXPECT_EQ(player_.VideoStreamIndex(), -1);
  EXPECT_EQ(player_.AudioStreamIndex(), 0);
  ASSERT_TRUE(events_.WaitState(psEnd));
  const auto image = surface_.Last();
  ASSERT_TRUE(image);
  // Two bands over the whole area with one white separator line between them.
  EXPECT_EQ(image->Width, 640);
  EXPECT_EQ(image->Height, 480);
  // Row 240 is the middle of the 480-line area. Every pixel in it is expected to be opaque white.
  EXPECT_TRUE(std::all_of(image->Pixels.begin() + 240 * 640, image->Pixels.begin() + 241 * 640,
                          [](std::uint32_t p) { return p == 0xFFFFFFFFu; }));
  // pts starts at 0 so the test can see CurrentFrame write -1, alongside an empty bitmap, when
  // there is no video.
  std::int64_t pts = 0;
  EXPECT_EQ(player_.CurrentFrame(pts).Width(), 0);
  EXPECT_EQ(pts, -1);
}

TEST_F(PlayerTest, AFileWithNothingToPlayDoesNotOpen) {
  const std::string dir = vmtest::ScratchDir("player-nothing");
  const std::string file = dir + "words.srt";
  // A subtitle text file holds no audio or video stream, and the exact error text is checked.
  std::ofstream(file) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n";
  EXPECT_FALSE(player_.Open(file, &surface_, false));
  EXPECT_EQ(player_.LastError(), file + ": could not open codecs, no stream to play.");
  EXPECT_FALSE(player_.Open(dir + "missing.avi", &surface_, false));
  EXPECT_NE(player_.LastError().find("missing.avi"), std::string::npos);
}

struct ShapeCase {
  const char* name;
  const char* args;
  int pictureWidth, pictureHeight;  // upright, as stored in the bitmap
  int shownWidth, shownHeight;      // fitted into 640 x 480
};

class PlayerShapeTest : public PlayerTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(PlayerShapeTest, PicturesAreShownUprightAtTheirDisplayAspect) {
  const ShapeCase& c = GetParam();
  std::string args = c.args;
  // "{wide}" is replaced by the quoted path of a generated 320 × 180 file, which the turned case
  // remuxes. The 6 is the placeholder's length.
  if (const auto at = args.find("{wide}"); at != std::string::npos) {
    const std::string wide =
        vmtest::Generate("player_169.mp4", "-f lavfi -i testsrc=duration=1:size=320x180:rate=25 -c:v mpeg4");
    args.replace(at, 6, "'" + wide + "'");
  }
  ASSERT_TRUE(player_.Open(vmtest::Generate(c.name, args), &surface_, true)) << player_.LastError();
  ASSERT_TRUE(Eventually([&] { return surface_.Shows() > 0; }));
  std::int64_t pts = 0;
  const vm::TBitmap& picture = player_.CurrentFrame(pts);
  EXPECT_EQ(picture.Width(), c.pictureWidth);
  EXPECT_EQ(picture.Height(), c.pictureHeight);
  const auto image = surface_.Last();
  EXPECT_EQ(image->Width, c.shownWidth);
  EXPECT_EQ(image->Height, c.shownHeight);
  // The picture is centred: each offset is half the unused width or height.
  EXPECT_EQ(image->Left, (640 - c.shownWidth) / 2);
  EXPECT_EQ(image->Top, (480 - c.shownHeight) / 2);
}

// Worked fits into 640 × 480. A 180 × 320 picture is bound by height: 480 × 180/320 = 270. PAL
// gives 720 × 16/15 / 576 = 4/3, so 640 × 480. A 16:9 picture is bound by width: 640 × 9/16 = 360.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PlayerShapeTest,
    ::testing::Values(
        ShapeCase{"player_square.mp4", "-f lavfi -i testsrc=duration=1:size=320x240:rate=25 -c:v mpeg4", 320,
                  240, 640, 480},
        // A phone recording turned a quarter: stored 320 x 180, shown standing.
        ShapeCase{"player_turn.mp4", "-i {wide} -c copy -metadata:s:v rotate=90", 180, 320, 270, 480},
        // PAL 4:3 with 16:15 pixels.
        ShapeCase{"player_pal.mp4",
                  "-f lavfi -i testsrc=duration=1:size=720x576:rate=25 -vf setsar=16/15 -c:v mpeg4", 720, 576,
                  640, 480},
        // Anamorphic wide: 16:9 from 352 x 288.
        ShapeCase{"player_wide.mp4",
                  "-f lavfi -i testsrc=duration=1:size=352x288:rate=25 -vf setdar=16/9 -c:v mpeg4", 352, 288,
                  640, 360}),
    [](const auto& info) {
      const std::string name = info.param.name;
      // Drops the 7-letter "player_" prefix and the extension, e.g. "player_square.mp4" becomes
      // "square".
      return name.substr(7, name.find('.') - 7);
    });

// The hook draws on each picture on the video thread before it is shown.
TEST_F(PlayerTest, TheHookDrawsOnThePicturesShown) {
  std::atomic<bool> onMain{false};
  std::atomic<int> calls{0};
  // The hook is called only when Hook is set.
  player_.Hook = true;
  player_.OnHook = [&](vm::TFFBaseComponent*, vm::TBitmap& bitmap, std::int64_t) {
    // Records whether any call ran on the main thread; the test expects none did.
    onMain = onMain || vm::MainThread().IsMainThread();
    ++calls;
    // The bitmap takes 0x0000FF as red, while the surface image is read with red in bits 16-23, as
    // the checks below do.
    bitmap.Fill(0x0000FF);  // red
  };
  ASSERT_TRUE(player_.Open(ShortAV(), &surface_, true));
  ASSERT_TRUE(Eventually([&] { return surface_.Shows() > 0; }));
  const auto image = surface_.Last();
  const std::uint32_t middle =
      image->Pixels[std::size_t(image->Height / 2) * image->Width + image->Width / 2];
  EXPECT_GT((middle >> 16) & 0xFF, 200u);
  EXPECT_LT(middle & 0xFF, 60u);
  EXPECT_GE(calls, 1);
  EXPECT_FALSE(onMain);
}

TEST_F(PlayerTest, FixedAndFillingAspectRatios) {
  // A negative ratio fills the whole area.
  player_.SetAspectRatio(-1);  // fill the area
  ASSERT_TRUE(player_.Open(ShortAV(), &surface_, true));
  ASSERT_TRUE(Eventually([&] { return surface_.Shows() > 0; }));
  EXPECT_EQ(surface_.Last()->Width, 640);
  EXPECT_EQ(surface_.Last()->Height, 480);
  const int shows = surface_.Shows();
  // A ratio of 2 in a 640-wide area gives 640 / 2 = 320 lines. The change is redrawn although
  // playback is paused.
  player_.SetAspectRatio(2.0f);  // redrawn while paused
  ASSERT_TRUE(Eventually([&] { return surface_.Shows() > shows; }));
  EXPECT_EQ(surface_.Last()->Width, 640);
  EXPECT_EQ(surface_.Last()->Height, 320);
}

// Damaged and truncated files play what they hold and stop cleanly.
TEST_F(PlayerTest, DamagedFilesNeitherCrashNorHang) {
  const std::string media = vmtest::SharedMediaDir();
  // The test is skipped when the shared media folder is not configured.
  if (media.empty()) GTEST_SKIP() << "no shared media";
  for (const char* name :
       {"flv/Flash.flv", "mkv/fixture2.mkv", "audio/incomplete.mp3", "avi/AudioVideoInterleave.avi",
        "mp4/video_rotation_90.mp4", "mp4/IMG_0034.MOV", "mp4/test-mp4-tx3g.mp4"}) {
    SCOPED_TRACE(name);
    // The log is cleared so that Count(psEnd) sees only this file's events.
    events_.Reset();
    const bool opened = player_.Open(media + name, &surface_, false);
    if (opened) {
      // Waits at most 3 s for the end. The seek, pause and resume that follow then run on whatever
      // state the damaged file left.
      events_.WaitFor([&] { return events_.Count(psEnd) > 0; }, 3);
      player_.Seek(0, 500000);
      player_.Pause();
      player_.Resume();
    }
    player_.Stop(true);
    // After Stop, the video stream index reads -1 whether or not the file opened.
    EXPECT_EQ(player_.VideoStreamIndex(), -1);
  }
}

TEST_F(PlayerTest, TurnedPhoneRecordingsStandUpright) {
  const std::string media = vmtest::SharedMediaDir();
  if (media.empty()) GTEST_SKIP() << "no shared media";
  ASSERT_TRUE(player_.Open(media + "mp4/video_rotation_90.mp4", &surface_, true)) << player_.LastError();
  ASSERT_TRUE(Eventually([&] { return surface_.Shows() > 0; }));
  std::int64_t pts = 0;
  const vm::TBitmap& picture = player_.CurrentFrame(pts);
  // The picture is expected upright: 60 wide and 100 tall.
  EXPECT_EQ(picture.Width(), 60);
  EXPECT_EQ(picture.Height(), 100);
}

}  // namespace

namespace {

// Stop returns although the reading thread is blocked in a read from a pipe whose writer
// has nothing more to say (and does not close it).
TEST_F(PlayerTest, StopReturnsWhileTheReaderHangsInARead) {
  const std::string source =
      vmtest::Generate("player_pipe.ts", "-f lavfi -i sine=frequency=500:duration=3 -c:a mp2 -f mpegts");
  const std::string fifo = vmtest::ScratchDir("player-fifo") + "stream.ts";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  // The writer sends the whole file, then keeps its end open until done. The reader therefore
  // never sees end of file and blocks in its next read.
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    std::ifstream in(source, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // write may take only part of the data, so the loop continues from where the last write
    // stopped.
    for (std::size_t at = 0; fd >= 0 && at < data.size();) {
      const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
      if (n <= 0) break;
      at += std::size_t(n);
    }
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return done; });
    if (fd >= 0) ::close(fd);
  });
  const bool opened = player_.Open(fifo, &surface_, false);
  EXPECT_TRUE(opened) << player_.LastError();
  if (opened) {
    // A first position shows that playback is running before Stop is called.
    EXPECT_TRUE(events_.WaitFor([&] { return !events_.PositionsLocked().empty(); }));
    // This Stop has to return while the reading thread is still blocked in its read.
    player_.Stop(true);
    EXPECT_EQ(player_.AudioStreamIndex(), -1);
  }
  {
    // Only after Stop is the writer allowed to close its end, so join cannot wait forever.
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    changed.notify_all();
  }
  writer.join();
}

}  // namespace
