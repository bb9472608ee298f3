/*
 * Checks the text helpers that turn probe output into display strings, then reads facts from
 * generated video, sound and picture files through a shared probe, and finally drives the
 * information window. The window tests load the media libraries and create an offscreen
 * application once per suite, before any probe is used. The window test also confirms that the
 * probe's format context stays open while the window shows its fields and is released on accept.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>

#include "editors/info/file_information.h"
#include "editors/info/info_window.h"
#include "engine/ffmpeg_loader.h"
#include "media/av_probe.h"
#include "support/test_paths.h"

namespace {

// A single application shared by every test in this binary. The argument count and array are
// static because QApplication keeps references to them for its whole life.
QApplication* App() {
  static int argc = 1;
  static char name[] = "vm_editors_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // The platform has to be chosen before QApplication is constructed, because it is read at
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

// When the label is absent, ValueAfter returns an empty string, as the "Audio: " case shows.
TEST(FileInformationTexts, ValueAfterALabel) {
  const std::string text =
      "File Name: /a/b.avi\r\nDuration: N/A\r\nBit Rate: 1234 kb/s\r\n  Stream #0:0: Video: mpeg4, yuv420p";
  // The value runs up to the stop character, so the trailing "\r\n" and everything after it are
  // dropped.
  EXPECT_EQ(vm::ValueAfter(text, "File Name: ", '\r', 256), "/a/b.avi");
  EXPECT_EQ(vm::ValueAfter(text, "Duration: ", '\r'), "N/A");
  EXPECT_EQ(vm::ValueAfter(text, "Bit Rate: ", '\r'), "1234 kb/s");
  EXPECT_EQ(vm::ValueAfter(text, "Video: ", ','), "mpeg4");
  EXPECT_EQ(vm::ValueAfter(text, "Audio: ", ','), "");
  // Without the stop character within 51 characters the value runs to the end of the span.
  const std::string longLine = "Video: " + std::string(60, 'x');
  // The 51 characters are counted from the start of the label: the 7 characters of "Video: " leave
  // 44 of the 60 x's.
  EXPECT_EQ(vm::ValueAfter(longLine, "Video: ", ','), std::string(44, 'x'));
}

TEST(FileInformationTexts, FrameRateWithAtMostTwoDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  // 30000/1001 is 29.97002…, which rounds to 29.97, and 23.976 rounds up to 23.98. Whole and
  // one-decimal values keep no trailing zeros.
  for (const Case c :
       {Case{30000.0 / 1001, "29.97"}, Case{25, "25"}, Case{12.5, "12.5"}, Case{23.976, "23.98"}})
    EXPECT_EQ(vm::TwoDecimals(c.value), c.text) << c.value;
}

class FileInformation : public ::testing::Test {
 protected:
  // The media libraries are loaded once here. A failure stops the whole suite, since every probe
  // call depends on them.
  static void SetUpTestSuite() {
    App();
    std::string error;
    ASSERT_TRUE(vm::LoadAVLib(vm::kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
  vm::TAVProbe probe;
};

TEST_F(FileInformation, VideoAndAudioFacts) {
  const std::string file = vmtest::Generate(
      "info-va.avi",
      "-f lavfi -i testsrc=duration=2:size=160x120:rate=30000/1001 -f lavfi -i "
      "sine=frequency=440:duration=2:sample_rate=44100 -c:v mpeg4 -c:a mp2 -b:a 128k -ac 2 -shortest");
  vm::TFileInformation info;
  ASSERT_TRUE(vm::ReadFileInformation(probe, file, info));
  EXPECT_EQ(info.Name, "info-va.avi");
  EXPECT_EQ(info.Folder + info.Name, file);
  // Only the prefix is compared, because the fractional part depends on how long the encoded
  // streams turn out to be.
  EXPECT_EQ(info.Duration.substr(0, 9), "00:00:02.");
  EXPECT_TRUE(QString::fromStdString(info.BitRate).endsWith(" kbps"));
  // The bit rate appears in kbps even though the probe's own text uses kb/s, so the reader must
  // rewrite the unit.
  EXPECT_EQ(info.BitRate.find("kb/s"), std::string::npos);
  EXPECT_FALSE(info.Size.empty());
  // The creation time is 19 characters long, with a comma right after the 10-character date.
  EXPECT_EQ(info.Created.size(), 19u);
  EXPECT_EQ(info.Created[10], ',');
  EXPECT_EQ(info.VideoCodec, "mpeg4");
  EXPECT_EQ(info.PictureSize, "160 X 120 pixels");
  EXPECT_EQ(info.FrameRate, "29.97 fps");
  EXPECT_EQ(info.AudioCodec, "mp2");
  EXPECT_EQ(info.AudioBitRate, "128 kbps");
  EXPECT_EQ(info.SampleRate, "44100 Hz");
  EXPECT_EQ(info.Channels, "2");
}

TEST_F(FileInformation, AudioOnlyAndVideoOnlyFiles) {
  const std::string tone = vmtest::Generate(
      "info-tone.wav", "-f lavfi -i sine=frequency=440:duration=1:sample_rate=8000 -c:a pcm_s16le");
  vm::TFileInformation info;
  ASSERT_TRUE(vm::ReadFileInformation(probe, tone, info));
  EXPECT_TRUE(info.VideoCodec.empty() && info.PictureSize.empty() && info.FrameRate.empty());
  EXPECT_EQ(info.AudioCodec, "pcm_s16le");
  // For uncompressed sound the rate follows from the format: 8000 samples × 16 bit × 1 channel is
  // 128000 bit/s, shown as 128 kbps.
  EXPECT_EQ(info.AudioBitRate, "128 kbps");  // 8000 Hz x 16 bit
  EXPECT_EQ(info.SampleRate, "8000 Hz");
  EXPECT_EQ(info.Channels, "1");

  // A song with its cover picture is an audio file too.
  const std::string cover =
      vmtest::Generate("info-cover.png", "-f lavfi -i testsrc=size=171x144 -frames:v 1");
  // The cover image is stored as an attached-picture video stream. The reader must ignore that
  // stream so the file is reported as sound only.
  const std::string song =
      vmtest::Generate("info-cover.mp3", "-f lavfi -i sine=duration=1:sample_rate=44100 -i '" + cover +
                                             "' -map 0 -map 1 -c:v mjpeg -disposition:v "
                                             "attached_pic");
  ASSERT_TRUE(vm::ReadFileInformation(probe, song, info));
  EXPECT_TRUE(info.VideoCodec.empty() && info.PictureSize.empty() && info.FrameRate.empty())
      << info.VideoCodec << "|" << info.PictureSize << "|" << info.FrameRate;
  EXPECT_EQ(info.AudioCodec, "mp3");

  const std::string silent =
      vmtest::Generate("info-v.mkv", "-f lavfi -i testsrc=duration=1:size=96x64:rate=25 -c:v mpeg4");
  ASSERT_TRUE(vm::ReadFileInformation(probe, silent, info));
  EXPECT_EQ(info.PictureSize, "96 X 64 pixels");
  EXPECT_EQ(info.FrameRate, "25 fps");
  EXPECT_TRUE(info.AudioCodec.empty() && info.AudioBitRate.empty() && info.SampleRate.empty() &&
              info.Channels.empty());
}

// The source provider is called by FormActivate, which fills the edits from the probed file.
TEST_F(FileInformation, WindowFillsItsFieldsAndFreesTheProbe) {
  const std::string tone = vmtest::Generate(
      "info-tone.wav", "-f lavfi -i sine=frequency=440:duration=1:sample_rate=8000 -c:a pcm_s16le");
  vm::TForm_info window(probe);
  EXPECT_EQ(window.objectName(), "Form_info");
  EXPECT_EQ(window.windowTitle(), "Information");
  EXPECT_EQ(window.size(), QSize(482, 550));
  EXPECT_EQ(window.edit4->geometry(), QRect(108, 123, 285, 24));
  window.SetSourceProvider([&] { return tone; });
  ASSERT_TRUE(window.FormActivate());
  EXPECT_EQ(window.Edit1->text(), "info-tone.wav");
  EXPECT_EQ(window.edit12->text(), "8000 Hz");
  EXPECT_TRUE(window.edit8->text().isEmpty());
  // The probe still holds the opened file while the window is up. Accepting the window releases
  // it.
  EXPECT_NE(probe.FormatContext(), nullptr);
  window.accept();
  EXPECT_EQ(probe.FormatContext(), nullptr);

  // A file the probe cannot open: nothing shown, the window closes.
  const std::string bad = vmtest::ScratchDir("info-bad") + "bad.avi";
  // A file holding plain text, which the probe cannot open as media.
  std::ofstream(bad) << "not media";
  window.SetSourceProvider([&] { return bad; });
  EXPECT_FALSE(window.FormActivate());
  EXPECT_TRUE(window.Edit1->text().isEmpty());
  window.SetSourceProvider([&] { return bad; });
  // Even when run through exec, a window whose source cannot be opened ends rejected.
  EXPECT_EQ(window.exec(), QDialog::Rejected);
}

}  // namespace
