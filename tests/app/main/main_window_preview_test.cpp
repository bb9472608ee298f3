// The main window's preview: the list's selection, the player's buttons, the position
// slider and snapshots, with the real player on SDL's dummy sound.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/main/program.h"
#include "app/main/qt_main_thread.h"
#include "app/player/preview_panel.h"
#include "app_test_support.h"
#include "common/text_format.h"
#include "service/preferences_window.h"
#include "service/setup_ini.h"
#include "support/widget_actions.h"

namespace {

// Long enough that a drag on a busy machine does not meet the end.
std::string Clip() {
  return vmtest::Generate("clip.avi",
                          "-f lavfi -i testsrc=duration=8:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=8:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest");
}

std::string ShortClip() {
  return vmtest::Generate("short.avi",
                          "-f lavfi -i testsrc=duration=2:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=2:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest");
}

using vmtest::Click;
using vmtest::RunUntil;

class MainWindowPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::AppForWindows();
    vm::SetMainThread(std::make_shared<vm::TQtMainThread>());
    dir = vmtest::MakeProgramFolder(
        "preview-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()), true,
        true);
    windows = vm::CreateAppWindows({dir, &sink});
    ASSERT_FALSE(windows->Form1->TerminateRequested());
    main = windows->Form1.get();
    main->show();
  }
  void TearDown() override {
    windows.reset();
    vm::SetMainThread(nullptr);
  }

  std::string dir;
  vmtest::RecordingSink sink;
  std::unique_ptr<vm::TAppWindows> windows;
  vm::TForm1* main = nullptr;
};

TEST_F(MainWindowPreviewTest, SelectPlayDragPauseAndSnapshot) {
  EXPECT_FALSE(main->GlimButton_play->isEnabled());
  EXPECT_TRUE(main->GlimButton_open->isEnabled());
  main->Tree1->AddFiles({QString::fromStdString(Clip())});
  // Selecting the entry loads the preview.
  EXPECT_EQ(main->Workspace().PreviewFile, Clip());
  EXPECT_TRUE(main->Label7->text().startsWith("00:00:08.0")) << main->Label7->text().toStdString();
  EXPECT_TRUE(main->GlimButton_play->isEnabled());
  EXPECT_FALSE(main->GlimButton_pause->isEnabled());

  Click(main->GlimButton_play);
  EXPECT_FALSE(main->GlimButton_play->isEnabled());
  EXPECT_TRUE(main->GlimButton_pause->isEnabled());
  EXPECT_TRUE(main->bsSkinSlider2->isEnabled());
  EXPECT_NEAR(double(main->Workspace().PreviewDuration), 8000000, 50000);
  EXPECT_EQ(main->Label7->text().toStdString(), vm::FormatTime(main->Workspace().PreviewDuration));
  ASSERT_TRUE(RunUntil([&] { return main->Label8->text() != "00:00:00.000"; }));
  EXPECT_FALSE(main->FFPlayer.IsPaused());
  // The picture fills the panel (160 x 120 is 4:3 like the panel, give or take a line).
  ASSERT_TRUE(RunUntil([&] { return main->Preview()->View()->Image() != nullptr; }));
  const QImage shown = main->Panel1->grab().toImage();
  EXPECT_NE(shown.pixelColor(140, 104), QColor(Qt::black));
  EXPECT_NE(shown.pixelColor(20, 104), QColor(Qt::black));
  if (const char* keep = std::getenv("VM_KEEP_SCREENSHOT")) main->grab().save(keep);

  // Dragging while playing pauses, seeks, and resumes after the release.
  QSlider* slider = main->bsSkinSlider2;
  slider->setSliderDown(true);
  slider->setValue(180);  // two thirds: 5.3 seconds
  EXPECT_TRUE(main->FFPlayer.IsPaused());
  EXPECT_EQ(main->PLAY_BAR->width(), 160);
  slider->setSliderDown(false);
  EXPECT_FALSE(main->FFPlayer.IsPaused());
  EXPECT_FALSE(main->GlimButton_play->isEnabled());
  ASSERT_TRUE(RunUntil([&] { return main->Label8->text() >= "00:00:05.000"; }));

  Click(main->GlimButton_pause);
  ASSERT_TRUE(RunUntil([&] { return main->GlimButton_play->isEnabled(); }));
  EXPECT_TRUE(main->FFPlayer.IsPaused());
  EXPECT_FALSE(main->GlimButton_pause->isEnabled());
  EXPECT_TRUE(main->GlimButton_shot->isEnabled());
  // Dragging while paused seeks without resuming.
  slider->setSliderDown(true);
  slider->setValue(90);
  slider->setSliderDown(false);
  EXPECT_TRUE(main->FFPlayer.IsPaused());

  // A PNG snapshot of clip.avi with the counter at 0.
  std::string probed;
  vm::TForm_Preferences& preferences = *windows->Form_Preferences;
  const std::string shots = vmtest::ScratchDir("preview-shots");
  preferences.SetSnapshotDir(shots);
  preferences.SetSnapshotFormat(5);
  preferences.SetSnapshotCount(0);
  Click(main->GlimButton_shot);
  EXPECT_TRUE(std::filesystem::exists(shots + "clip_1.PNG"));
  EXPECT_EQ(
      vmtest::Run("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + shots + "clip_1.PNG'",
                  &probed),
      0);
  EXPECT_EQ(probed, "160,120\n");
  // The preview says where it went.
  EXPECT_TRUE(main->Preview()->Notice()->isVisible());
  EXPECT_EQ(main->Preview()->Notice()->text().toStdString(), "Snapshot saved: clip_1.PNG");
  EXPECT_EQ(preferences.SnapshotCount(), 1);
  EXPECT_EQ(vm::TSetupIni(dir).SnapshotCount(), 1);
  EXPECT_TRUE(sink.warnings.empty());

  // Into a missing folder: the message, and the counter stays.
  preferences.SetSnapshotDir(shots + "gone");
  Click(main->GlimButton_shot);
  EXPECT_EQ(sink.warnings,
            std::vector<std::string>{"Can not found specified folder, picture has not been saved."});
  EXPECT_EQ(preferences.SnapshotCount(), 1);
  EXPECT_EQ(vm::TSetupIni(dir).SnapshotCount(), 1);

  // The program's own snapshot folder is made when it is missing, as on a fresh install.
  const std::string ownFolder = vm::TSetupIni(dir).DefaultSnapshotDir();
  std::filesystem::remove_all(ownFolder);
  preferences.SetSnapshotDir(ownFolder);
  Click(main->GlimButton_shot);
  EXPECT_TRUE(std::filesystem::exists(ownFolder + "/clip_2.PNG"));
  EXPECT_EQ(preferences.SnapshotCount(), 2);
  EXPECT_EQ(sink.warnings.size(), 1u);

  // Stop: the panel goes back to its start.
  Click(main->GlimButton_stop);
  ASSERT_TRUE(RunUntil([&] { return !main->bsSkinSlider2->isEnabled(); }));
  EXPECT_EQ(main->Label8->text(), "00:00:00.000");
  EXPECT_TRUE(main->GlimButton_play->isEnabled());
  EXPECT_FALSE(main->GlimButton_stop->isEnabled());
}

TEST_F(MainWindowPreviewTest, TheEndRestsOnTheFirstPicture) {
  main->Tree1->AddFiles({QString::fromStdString(ShortClip())});
  Click(main->GlimButton_play);
  ASSERT_TRUE(RunUntil([&] { return main->Label8->text() >= "00:00:01.500"; }));
  ASSERT_TRUE(RunUntil([&] { return main->FFPlayer.IsPaused() && main->GlimButton_play->isEnabled(); }));
  ASSERT_TRUE(RunUntil([&] {
    std::int64_t pts = -1;
    main->FFPlayer.CurrentFrame(pts);
    return pts == 0;
  }));
  // Volume and mute reach the player; the speaker pictures follow mute only.
  main->SOUND_VOL->setValue(0);
  EXPECT_EQ(main->FFPlayer.AudioVolume(), 0);
  EXPECT_FALSE(main->FFPlayer.Mute());
  EXPECT_FALSE(main->SOUND_OFF->isVisibleTo(main));
  main->Preview()->SOUND_ONClick();
  EXPECT_TRUE(main->FFPlayer.Mute());
  EXPECT_TRUE(main->SOUND_OFF->isVisibleTo(main));
  main->Preview()->SOUND_OFFClick();
  EXPECT_FALSE(main->FFPlayer.Mute());
}

TEST_F(MainWindowPreviewTest, ClearingTheListStopsThePreview) {
  main->Tree1->AddFiles({QString::fromStdString(Clip())});
  Click(main->GlimButton_play);
  ASSERT_TRUE(RunUntil([&] { return main->Preview()->View()->Image() != nullptr; }));
  // A window that plays takes the player over: the panel keeps its last picture meanwhile.
  main->FFPlayer.Stop(true);
  EXPECT_NE(main->Preview()->View()->Image(), nullptr);
  main->Action("Clear1")->trigger();
  EXPECT_EQ(main->Preview()->View()->Image(), nullptr);
  EXPECT_EQ(main->FFPlayer.VideoStreamIndex(), -1);
  EXPECT_FALSE(main->GlimButton_play->isEnabled());
  EXPECT_FALSE(main->bsSkinSlider2->isEnabled());
  EXPECT_FALSE(main->SOUND_VOL->isEnabled());
  EXPECT_TRUE(main->Workspace().PreviewFile.empty());
}

TEST_F(MainWindowPreviewTest, ClosingMutesThePlayerFirst) {
  main->Tree1->AddFiles({QString::fromStdString(Clip())});
  Click(main->GlimButton_play);
  main->close();
  EXPECT_EQ(main->FFPlayer.AudioVolume(), 0);
}

}  // namespace
