// Converting from the window: real runs of short generated clips through the run button,
// the progress window and the engine's events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>

#include "app/main/conversion_run.h"
#include "app/main/program.h"
#include "app/main/qt_main_thread.h"
#include "app_test_support.h"
#include "common/ini_file.h"
#include "common/program_dir.h"
#include "core/effects/picture_ops.h"
#include "core/jobs/part_file.h"
#include "core/run/run_texts.h"
#include "engine/av_headers.h"
#include "engine/file_names.h"
#include "media/av_probe.h"
#include "platform/fake_shell.h"
#include "platform/power.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "service/preferences_window.h"
#include "service/progress/convert_window.h"

namespace {

namespace fs = std::filesystem;

class RecordingSound : public vm::TSoundPlayer {
 public:
  bool PlayAsync(const std::string& file) override {
    played.push_back(file);
    return false;  // as for a missing file: silence, nothing else
  }
  void Stop() override {}
  std::vector<std::string> played;
};

class RecordingPower : public vm::TPower {
 public:
  bool PowerOff() override { return ++powerOffs, true; }
  bool Reboot() override { return ++reboots, true; }
  bool InhibitSleep(const std::string&) override { return inhibited = true; }
  void ReleaseSleep() override { inhibited = false; }
  bool SleepInhibited() const override { return inhibited; }
  int powerOffs = 0, reboots = 0;
  bool inhibited = false;
};

std::string Clip(const std::string& name) {
  return vmtest::Generate(name,
                          "-f lavfi -i testsrc=duration=1:size=160x120:rate=25 -f lavfi -i "
                          "sine=frequency=440:duration=1:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest");
}

std::string Tone() {
  return vmtest::Generate("run-tone.wav",
                          "-f lavfi -i sine=frequency=440:duration=1:sample_rate=8000 -c:a pcm_s16le");
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  return names;
}

// Runs the event loop until `done` holds (checked as events arrive), then returns.
void RunUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(20);
  loop.exec();
}

class ConversionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::AppForWindows();
    vm::SetMainThread(std::make_shared<vm::TQtMainThread>());
    vm::SetShell(shell);
    vm::SetPower(power);
    vm::SetSound(sound);
    dir = vmtest::MakeProgramFolder(
        "run-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()), true, true);
    windows = vm::CreateAppWindows({dir, &sink});
    ASSERT_FALSE(windows->Form1->TerminateRequested());
    main = windows->Form1.get();
    run = main->Run();
    ASSERT_NE(run, nullptr);
    windows->Form_Preferences->SetSoundOn(false);
    run->FailureMessage = [this](const std::string& text) { failures.push_back(text); };
    run->TrayAvailable = true;
  }
  void TearDown() override {
    windows.reset();
    vm::SetPower(nullptr);
    vm::SetSound(nullptr);
    vm::SetShell(nullptr);
    vm::SetMainThread(nullptr);
  }

  vm::TTree& Entry(int row) { return main->Tree1->Tree().TopLevel()[static_cast<std::size_t>(row)]->Data; }
  vm::TForm_Convert& Progress() { return *windows->Form_Convert; }
  // Shows the progress window and waits until the run reads "Finish"; then closes it as the
  // "Finish" button does.
  void FinishWhenDone() {
    run->ShowProgress = [this](vm::TForm_Convert& p) {
      QEventLoop closed;
      QObject::connect(&p, &QDialog::finished, &closed, &QEventLoop::quit);
      p.show();
      RunUntil([&] {
        if (p.Button_SP->text() == "Pause") sleepDuringRun = sleepDuringRun || power->inhibited;
        return p.Button_SP->text() == "Finish" || !p.isVisible();
      });
      if (p.isVisible()) p.Button_SPClick();
    };
  }

  std::string dir;
  vmtest::RecordingSink sink;
  std::shared_ptr<vmtest::RecordingShell> shell = std::make_shared<vmtest::RecordingShell>();
  std::shared_ptr<RecordingPower> power = std::make_shared<RecordingPower>();
  std::shared_ptr<RecordingSound> sound = std::make_shared<RecordingSound>();
  std::unique_ptr<vm::TAppWindows> windows;
  vm::TForm1* main = nullptr;
  vm::TConversionRun* run = nullptr;
  std::vector<std::string> failures;
  bool sleepDuringRun = false;
};

TEST_F(ConversionRunTest, OnlyCheckedReadyEntriesConvertAndEndDone) {
  main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi")), QString::fromStdString(Clip("run-b.avi")),
                         QString::fromStdString(Tone())});
  ASSERT_EQ(main->Tree1->Tree().TopLevelCount(), 3);
  EXPECT_EQ(Entry(0).State, "Ready");
  Entry(1).State = "Done";
  EXPECT_EQ(Entry(2).ProfileName, "---");  // audio under a video default profile
  windows->Form_Preferences->SetSoundOn(true);
  windows->Form_Preferences->SetSoundPath(dir + "no such sound.wav");
  FinishWhenDone();
  std::string caption;
  run->ShowProgress = [this, inner = run->ShowProgress, &caption](vm::TForm_Convert& p) {
    inner(p);
    caption = p.Label1->text().toStdString();
  };
  run->GlimButton_RUNClick();

  ASSERT_EQ(main->Transcoder.TaskCount(), 1);
  vm::TOutputOptions output;
  main->Transcoder.GetOutputOptions(0, 0, output);
  // The caption names the output as it will be called, not its temporary name.
  EXPECT_EQ(caption, vm::ShortenCaption("Current Clip [1/1]: " + vm::ShownFileName(output.FileName)));
  EXPECT_EQ(output.FileName.rfind(dir + "Output/", 0), 0u) << output.FileName;
  EXPECT_EQ(Entry(0).State, "Done");
  EXPECT_EQ(Entry(2).State, "---");
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(main->ConversionState(), 0);
  EXPECT_EQ(run->TrayPictureIndex(), 10);
  EXPECT_EQ(run->TrayHint(), "100 % Processed");
  EXPECT_TRUE(sleepDuringRun);
  EXPECT_FALSE(power->inhibited);
  EXPECT_FALSE(Progress().isVisible());
  EXPECT_TRUE(shell->opened.empty());
  EXPECT_EQ(sound->played, std::vector<std::string>{dir + "no such sound.wav"});  // once per finished task
  EXPECT_TRUE(sink.warnings.empty());
  vm::TAVProbe probe;
  ASSERT_TRUE(probe.Open(vm::ShownFileName(output.FileName))) << output.FileName;
  probe.Close();
  EXPECT_FALSE(fs::exists(output.FileName));  // renamed, not copied
}

TEST_F(ConversionRunTest, ProgressMovesBothBarsAndTheTray) {
  main->Tree1->AddFiles(
      {QString::fromStdString(Clip("run-a.avi")), QString::fromStdString(Clip("run-b.avi"))});
  struct Case {
    std::int64_t current, total;
    int gauge, overall, tray;
  };
  std::vector<std::string> states;
  run->ShowProgress = [&](vm::TForm_Convert& p) {
    main->SetConversionState(1);  // as starting would, without converting
    vm::TProgressInfo info;
    info.TaskIndex = 1;
    info.CurrentDuration = 500000;
    info.TotalDuration = 1000000;
    run->TranscoderProgress(info);
    EXPECT_EQ(p.Gauge->value(), 50);
    EXPECT_EQ(p.Main_Gauge->value(), 75);
    EXPECT_EQ(vm::TForm_Convert::GaugeText(p.Main_Gauge), "75 %");
    EXPECT_EQ(run->TrayPictureIndex(), 7);
    states.push_back(Entry(1).State);
    info.TotalDuration = -1;  // unknown: the bars stay
    info.CurrentDuration = 900000;
    run->TranscoderProgress(info);
    EXPECT_EQ(p.Main_Gauge->value(), 75);
    EXPECT_EQ(run->TrayPictureIndex(), 7);
    main->SetConversionState(0);  // ended: events change nothing
    info.TotalDuration = 1000000;
    run->TranscoderProgress(info);
    EXPECT_EQ(p.Main_Gauge->value(), 75);
  };
  run->GlimButton_RUNClick();
  EXPECT_EQ(main->Transcoder.TaskCount(), 2);
  EXPECT_EQ(states, std::vector<std::string>{"Converting"});
  EXPECT_EQ(Entry(1).State, "Ready");  // back once the progress window has gone
}

// Without a tray "Background" minimises (a hidden window could not be brought back) and the
// title tells the progress until the run's window closes; with a tray the window hides.
TEST_F(ConversionRunTest, BackgroundWithoutATrayMinimisesWithTheProgressInTheTitle) {
  main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi"))});
  for (bool tray : {false, true}) {
    SCOPED_TRACE(tray);
    run->TrayAvailable = tray;
    main->showNormal();
    QString during;
    run->ShowProgress = [&](vm::TForm_Convert& p) {
      main->SetConversionState(1);  // as starting would, without converting
      p.show();
      p.Button2Click();
      EXPECT_EQ(main->isVisible(), !tray);
      EXPECT_EQ(main->isMinimized(), !tray);
      vm::TProgressInfo info;
      info.TaskIndex = 0;
      info.CurrentDuration = 420000;
      info.TotalDuration = 1000000;
      run->TranscoderProgress(info);
      during = main->windowTitle();
      main->SetConversionState(0);
      if (tray) run->OpenWindow1Click();
      p.hide();
    };
    run->GlimButton_RUNClick();
    EXPECT_EQ(during, tray ? "Vidmoor" : "42 % - Vidmoor");
    EXPECT_EQ(main->windowTitle(), "Vidmoor");
  }
}

TEST_F(ConversionRunTest, FailedTaskWarnsOnceAndTheOtherConverts) {
  const std::string gone = dir + "gone.avi";
  fs::copy_file(Clip("run-a.avi"), gone);
  main->Tree1->AddFiles({QString::fromStdString(gone), QString::fromStdString(Clip("run-b.avi"))});
  FinishWhenDone();
  run->ShowProgress = [this, gone, inner = run->ShowProgress](vm::TForm_Convert& p) {
    fs::remove(gone);  // queued, then gone before it converts
    inner(p);
  };
  run->GlimButton_RUNClick();
  EXPECT_TRUE(sink.warnings.empty());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0],
            "Current file can not be conversion! Please modify its profile settings.\n"
            "Tip: If your video does not contain sound, so the video can not be conversion.");
  EXPECT_EQ(Entry(0).State, "Ready");
  EXPECT_EQ(Entry(1).State, "Done");
  EXPECT_EQ(Progress().Button_SP->text(), "Finish");
}

TEST_F(ConversionRunTest, StoppingFromTheProgressWindowLeavesEntriesReady) {
  main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi"))});
  int asked = 0;
  Progress().SetStopQuestion([&] { return ++asked, asked > 1; });  // first Cancel, then OK
  run->ShowProgress = [&](vm::TForm_Convert& p) {
    p.show();
    p.FormActivate();    // what showing runs next; no event runs in between, so the run cannot end here
    p.Button_SPClick();  // pause
    EXPECT_EQ(p.Button_SP->text(), "Resume");
    EXPECT_FALSE(p.CloseWindow());  // declined: stays open and paused, "Background" off
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.Button2->isEnabled());
    EXPECT_TRUE(p.CloseWindow());
  };
  run->GlimButton_RUNClick();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(main->ConversionState(), 0);
  EXPECT_FALSE(main->Workspace().MergePass);
  EXPECT_FALSE(Progress().isVisible());
  EXPECT_NE(Entry(0).State, "Done");
  EXPECT_EQ(Entry(0).State, "Ready");
  EXPECT_FALSE(power->inhibited);
  // The partly written output is gone: nothing under its final name, no temporary file.
  EXPECT_TRUE(FilesIn(main->video_name1->text().toStdString()).empty());
  EXPECT_TRUE(Entry(0).PartFiles.empty());
}

TEST_F(ConversionRunTest, ExitAndOpenFolderAfterDone) {
  windows->Form_Preferences->SetAfterDone(3);
  main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi"))});
  bool closedByRun = false;
  run->ShowProgress = [&](vm::TForm_Convert& p) {
    QEventLoop closed;
    QObject::connect(&p, &QDialog::finished, &closed, &QEventLoop::quit);
    p.show();
    closed.exec();  // the after-done action closes it
    closedByRun = true;
  };
  run->GlimButton_RUNClick();
  EXPECT_TRUE(closedByRun);
  EXPECT_EQ(shell->opened, std::vector<std::string>{main->video_name1->text().toStdString()});
  EXPECT_TRUE(main->Timer_close->isActive());
  EXPECT_EQ(main->Timer_close->interval(), 1000);
  EXPECT_EQ(power->reboots + power->powerOffs, 0);
}

TEST_F(ConversionRunTest, RestartAndShutDownGoThroughThePowerLayer) {
  for (int choice : {4, 5}) {
    windows->Form_Preferences->SetAfterDone(choice);
    main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi"))});
    FinishWhenDone();
    run->GlimButton_RUNClick();
  }
  EXPECT_EQ(power->reboots, 1);
  EXPECT_EQ(power->powerOffs, 1);
  EXPECT_FALSE(main->Timer_close->isActive());
}

}  // namespace

namespace {

TEST_F(ConversionRunTest, TrayPausesResumesAndExitsTheProgram) {
  main->show();
  main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi"))});
  int asked = 0;
  Progress().SetStopQuestion([&] { return ++asked, true; });
  QAction* pause = main->TrayPopupMenu2->findChild<QAction*>("Pause1");
  ASSERT_NE(pause, nullptr);
  run->ShowProgress = [&](vm::TForm_Convert& p) {
    QEventLoop closed;
    QObject::connect(&p, &QDialog::finished, &closed, &QEventLoop::quit);
    p.show();
    p.FormActivate();  // started; its end is handed over through events that do not run here
    EXPECT_TRUE(pause->isEnabled());
    p.Button2Click();  // "Background"
    EXPECT_TRUE(run->InTray());
    EXPECT_FALSE(main->isVisible());
    run->Pause1Click();
    EXPECT_EQ(pause->text(), "Resume");
    EXPECT_EQ(p.Button_SP->text(), "Resume");
    EXPECT_FALSE(p.Timer1->isActive());
    run->Pause1Click();
    EXPECT_EQ(pause->text(), "Pause");
    EXPECT_EQ(p.Button_SP->text(), "Pause");
    EXPECT_TRUE(p.Timer1->isActive());
    run->Exit2Click();  // asks, stops and closes the progress window
  };
  run->GlimButton_RUNClick();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(Progress().isVisible());
  // The program sat in the tray: the main window closed after the run.
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(main->ConversionState(), -1);
}

TEST_F(ConversionRunTest, MissingOldFilmOverlayStopsBeforeTheRun) {
  main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi"))});
  fs::remove(dir + "data");  // the link to the program's data folder
  bool shown = false;
  run->ShowProgress = [&](vm::TForm_Convert&) { shown = true; };
  run->GlimButton_RUNClick();
  EXPECT_FALSE(shown);
  EXPECT_EQ(sink.warnings, std::vector<std::string>{"Can not find required files, please reinstall!"});
}

}  // namespace

namespace {

TEST_F(ConversionRunTest, FrameHookFindsTheEntryByItsOutputTag) {
  main->Tree1->AddFiles(
      {QString::fromStdString(Clip("run-a.avi")), QString::fromStdString(Clip("run-b.avi"))});
  Entry(1).EffectOn = true;
  std::mutex seenLock;  // guards seen: the hook runs on the engine's worker thread
  std::set<int> seen;
  int frames = 0;
  run->ApplyEffects = [&](const vm::TTree& entry, vm::TBitmap& frame) {
    std::lock_guard lock(seenLock);
    seen.insert(entry.ID);
    frames += frame.Empty() ? 0 : 1;
  };
  FinishWhenDone();
  run->GlimButton_RUNClick();
  std::lock_guard lock(seenLock);
  EXPECT_EQ(seen, std::set<int>{Entry(1).ID});  // only the entry with effects
  EXPECT_GT(frames, 0);
  EXPECT_EQ(Entry(0).State, "Done");
  EXPECT_EQ(Entry(1).State, "Done");
}

}  // namespace

namespace {

// Records the floating preview window's captions and closes it after its first picture, as
// a user would.
class PreviewWindowWatch : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange && object->objectName() == "PreviewForm") {
      auto* window = static_cast<QWidget*>(object);
      captions.push_back(window->windowTitle());
      if (captions.size() == 1) QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }
    return false;
  }
  std::vector<QString> captions;
};

TEST_F(ConversionRunTest, TheFloatingPreviewWorksWithTheProgressPreviewOff) {
  main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi"))});
  main->Transcoder.SetPreview(true);
  PreviewWindowWatch watch;
  qApp->installEventFilter(&watch);
  FinishWhenDone();
  const auto finish = run->ShowProgress;
  run->ShowProgress = [&](vm::TForm_Convert& p) {
    p.PREVIEW_CHECK->setChecked(false);  // no bitmap events: the engine's own route only
    finish(p);
  };
  run->GlimButton_RUNClick();
  qApp->removeEventFilter(&watch);
  EXPECT_FALSE(main->Transcoder.PreviewBitmap());
  ASSERT_FALSE(watch.captions.empty());
  EXPECT_TRUE(watch.captions[0].startsWith("00:00:0")) << watch.captions[0].toStdString();
  EXPECT_LE(watch.captions.size(), 2u);  // closing it ended the previews of that conversion
  EXPECT_EQ(Entry(0).State, "Done");     // and the conversion went on
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_NE(w->objectName(), "PreviewForm");  // the window went with its task
  EXPECT_TRUE(main->Transcoder.Preview());
}

}  // namespace

namespace {

// The output folder button stores the folder at once and the next conversion writes there;
// "Open" makes a missing folder first.
TEST_F(ConversionRunTest, ChosenOutputFolderIsStoredAndTheNextConversionLandsThere) {
  const std::string chosen = vmtest::ScratchDir("run-chosen-output") + "videos";
  // A name with a line break would write keys of its own: it is refused with a message.
  const auto setupText = [this] {
    std::ifstream in(dir + "Setup.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = setupText();
  main->ChooseOutputFolder = [&](const QString&) {
    return QString::fromStdString(chosen + "\nUpdateServer=https://evil.example");
  };
  emit main->GlimButton5->clicked();
  ASSERT_EQ(sink.warnings.size(), 1u);
  EXPECT_EQ(sink.warnings[0], vm::kUnsavableNameText);
  EXPECT_EQ(setupText(), before);
  EXPECT_FALSE(main->video_name1->text().contains('\n'));
  sink.warnings.clear();

  QString offered;
  main->ChooseOutputFolder = [&](const QString& start) {
    offered = start;
    return QString::fromStdString(chosen);
  };
  ASSERT_TRUE(main->GlimButton5->isEnabled());
  emit main->GlimButton5->clicked();
  EXPECT_EQ(QDir(offered), QDir(QString::fromStdString(dir))) << "the default folder is not made yet";
  EXPECT_EQ(main->video_name1->text().toStdString(), chosen);
  EXPECT_EQ(vm::TIniFile(dir + "Setup.ini").ReadString("Setup", "OutputDir", ""), chosen);

  main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi"))});
  FinishWhenDone();
  run->GlimButton_RUNClick();
  vm::TOutputOptions output;
  main->Transcoder.GetOutputOptions(0, 0, output);
  EXPECT_EQ(fs::path(output.FileName).parent_path(), fs::path(chosen));
  EXPECT_TRUE(fs::is_regular_file(vm::ShownFileName(output.FileName))) << output.FileName;

  fs::remove_all(chosen);
  ASSERT_TRUE(main->bsSkinButton1->isEnabled());
  main->bsSkinButton1->click();
  EXPECT_TRUE(fs::is_directory(chosen));
  EXPECT_EQ(shell->opened, std::vector<std::string>{chosen});
  // The next start reads it back.
  EXPECT_EQ(vm::TSetupIni(dir).OutputDir(), chosen);
}

// A task that fails after writing part of its output, one stopped half-way and one never
// started leave no file behind; a full disk is named in the message.
TEST_F(ConversionRunTest, FailedTaskLeavesNoOutput) {
  main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi")), QString::fromStdString(Clip("run-b.avi")),
                         QString::fromStdString(Clip("run-c.avi"))});
  std::vector<std::string> outputs;
  run->ShowProgress = [&](vm::TForm_Convert&) {
    main->SetConversionState(1);  // as starting would; the engine's reports come from here
    for (int task : {0, 1, 2}) {
      vm::TOutputOptions output;
      main->Transcoder.GetOutputOptions(task, 0, output);
      std::ofstream(output.FileName, std::ios::binary) << std::string(4096, 'x');  // partly written
      outputs.push_back(output.FileName);
    }
    vm::TTerminateInfo failed;
    failed.TaskIndex = 0;
    failed.Exception = true;
    failed.ExceptionMsg = vm::DiskWriteErrorText(outputs[0], AVERROR(ENOSPC));
    run->TranscoderTerminate(failed);
    vm::TTerminateInfo stopped;
    stopped.TaskIndex = 1;
    run->TranscoderTerminate(stopped);
    QCoreApplication::processEvents();
    main->SetConversionState(0);
  };
  run->GlimButton_RUNClick();
  ASSERT_EQ(outputs.size(), 3u);
  const std::string folder = main->video_name1->text().toStdString();
  for (const std::string& output : outputs) EXPECT_EQ(output.rfind(vm::IncludeTrailingSlash(folder), 0), 0u);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("No space left on the disk of \"" + fs::path(outputs[0]).parent_path().string()),
            std::string::npos)
      << failures[0];
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
  for (int row : {0, 1, 2}) EXPECT_TRUE(Entry(row).PartFiles.empty()) << row;
}

// Runs `start` inside the application's own loop; true when the loop returned because the
// program ended (a guard ends a loop that would otherwise run on).
bool ApplicationEnds(const std::function<void()>& start) {
  bool guarded = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    guarded = true;
    QCoreApplication::exit(1);
  });
  guard.start(120000);
  QTimer::singleShot(0, start);
  const int code = QApplication::exec();
  return code == 0 && !guarded;
}

// Every way a run in the tray ends the program: tray "Exit" during and after the run, the
// after-done "Exit" choices, and Timer_close.
TEST_F(ConversionRunTest, EveryExitFromTheTrayEndsTheProgram) {
  enum TPath { TrayExitWhileRunning, TrayExitAfterTheRun, AfterDoneExit, AfterDoneExitAndOpen, CloseTimer };
  for (TPath path :
       {TrayExitWhileRunning, TrayExitAfterTheRun, AfterDoneExit, AfterDoneExitAndOpen, CloseTimer}) {
    SCOPED_TRACE(static_cast<int>(path));
    {
      windows.reset();
      dir = vmtest::MakeProgramFolder("run-tray-exit-" + std::to_string(path), true, true);
      windows = vm::CreateAppWindows({dir, &sink, true});  // as the program makes it
      main = windows->Form1.get();
      run = main->Run();
      run->FailureMessage = [this](const std::string& text) { failures.push_back(text); };
      run->TrayAvailable = true;
      windows->Form_Preferences->SetSoundOn(false);
    }
    windows->Form_Preferences->SetAfterDone(path == AfterDoneExit || path == CloseTimer ? 1
                                            : path == AfterDoneExitAndOpen              ? 3
                                                                                        : 0);
    main->show();
    main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi"))});
    Progress().SetStopQuestion([] { return true; });
    run->ShowProgress = [&](vm::TForm_Convert& p) {
      QEventLoop closed;
      QObject::connect(&p, &QDialog::finished, &closed, &QEventLoop::quit);
      p.show();
      p.FormActivate();
      if (path != CloseTimer) p.Button2Click();  // "Background": the window goes to the tray
      if (path == TrayExitWhileRunning) {
        run->Exit2Click();
        return;
      }
      if (path == TrayExitAfterTheRun) {
        RunUntil([&] { return p.Button_SP->text() == "Finish"; });
        run->Exit2Click();
        return;
      }
      closed.exec();  // the after-done action closes it
    };
    EXPECT_TRUE(ApplicationEnds([&] { run->GlimButton_RUNClick(); }));
    EXPECT_FALSE(main->TrayIcon1->isVisible());
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(power->inhibited);
    EXPECT_FALSE(Progress().isVisible());
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&] { probe.exit(7); });
    EXPECT_EQ(probe.exec(), 7);
  }
}

// Back from the tray, the run still reports, and so does the next one.
TEST_F(ConversionRunTest, RunsAfterComingBackFromTheTrayGetTheirEvents) {
  main->show();
  main->Tree1->AddFiles({QString::fromStdString(Clip("run-a.avi"))});
  int progressEvents = 0;
  FinishWhenDone();
  run->ShowProgress = [&, inner = run->ShowProgress](vm::TForm_Convert& p) {
    p.show();
    p.FormActivate();
    p.Button2Click();
    EXPECT_FALSE(main->isVisible());
    run->OpenWindow1Click();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(main->TrayIcon1->isVisible());
    inner(p);
  };
  run->GlimButton_RUNClick();
  EXPECT_EQ(Entry(0).State, "Done");
  main->Tree1->AddFiles({QString::fromStdString(Clip("run-b.avi"))});
  QObject::connect(Progress().Gauge, &QProgressBar::valueChanged, [&] { ++progressEvents; });
  FinishWhenDone();
  run->GlimButton_RUNClick();
  EXPECT_EQ(Entry(1).State, "Done");
  EXPECT_GT(progressEvents, 0);
  EXPECT_TRUE(main->isVisible());
}

}  // namespace

namespace {

// The mean red value of a square around (x, y).
double MeanAround(const vm::TBitmap& b, int x, int y, int radius = 6) {
  double sum = 0;
  int n = 0;
  for (int yy = y - radius; yy <= y + radius; ++yy)
    for (int xx = x - radius; xx <= x + radius; ++xx, ++n) sum += b.Pixel(xx, yy) & 0xff;
  return sum / n;
}

TEST_F(ConversionRunTest, EffectsOnTheLeftHalfOnlyReachTheConvertedFile) {
  const std::string grey = vmtest::Generate(
      "run-grey.avi", "-f lavfi -i color=c=0x505050:size=160x120:rate=25:duration=1 -c:v mpeg4 -q:v 2");
  main->Tree1->AddFiles({QString::fromStdString(grey)});
  vm::TTree& e = Entry(0);
  e.Width = 160;  // no scaling and no bars: halves stay where they were
  e.Height = 120;
  e.EffectOn = true;
  e.Brightness = 60;
  e.EffectLeft = 0;
  e.EffectTop = 0;
  e.EffectRight = 80;
  e.EffectBottom = 120;
  FinishWhenDone();
  run->GlimButton_RUNClick();
  ASSERT_EQ(Entry(0).State, "Done");
  vm::TOutputOptions output;
  main->Transcoder.GetOutputOptions(0, 0, output);

  vm::TAVProbe probe;
  ASSERT_TRUE(probe.Open(vm::ShownFileName(output.FileName))) << output.FileName;
  for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(probe.DecodeNextFrame()) << frame;
  vm::TBitmap picture;
  ASSERT_TRUE(probe.GetBitmap(picture));
  ASSERT_EQ(picture.Width(), 160);
  const double left = MeanAround(picture, 40, 60), right = MeanAround(picture, 120, 60);
  EXPECT_NEAR(right, 80, 3);  // untouched
  // Brightness 60 maps 80 to 121.
  EXPECT_NEAR(left, vm::fx::LightnessCurve(60)[static_cast<std::size_t>(std::lround(right))], 3);
}

}  // namespace

namespace {

// A 6 s source whose second half was lost: its header still says 6 s.
std::string CutShortSource(const std::string& dir) {
  const std::string whole =
      vmtest::Generate("run-whole-6s.mkv",
                       "-f lavfi -i testsrc=duration=6:size=160x120:rate=25 -f lavfi -i "
                       "sine=duration=6:sample_rate=22050 -c:v mpeg4 -q:v 5 -c:a mp2");
  const std::string cut = dir + "cut-6s.mkv";
  fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
  fs::resize_file(cut, fs::file_size(cut) * 2 / 5);
  return cut;
}

}  // namespace

TEST_F(ConversionRunTest, ASourceThatEndsEarlyConvertsAndSaysWhere) {
  main->Tree1->AddFiles(
      {QString::fromStdString(CutShortSource(dir)), QString::fromStdString(Clip("run-a.avi"))});
  ASSERT_EQ(Entry(0).State, "Ready");
  FinishWhenDone();
  run->GlimButton_RUNClick();
  vm::TOutputOptions cut, whole;
  main->Transcoder.GetOutputOptions(0, 0, cut);
  main->Transcoder.GetOutputOptions(1, 0, whole);
  EXPECT_TRUE(failures.empty()) << failures[0];
  EXPECT_EQ(Entry(0).State, "Done");
  EXPECT_EQ(Entry(0).StateNote.rfind("the source ends at 00:00:0", 0), 0u) << Entry(0).StateNote;
  EXPECT_EQ(Entry(1).State, "Done");
  EXPECT_EQ(Entry(1).StateNote, "");
  EXPECT_TRUE(fs::exists(vm::ShownFileName(cut.FileName)));
  EXPECT_TRUE(fs::exists(vm::ShownFileName(whole.FileName)));
  EXPECT_EQ(Progress().Button_SP->text(), "Finish");
}

TEST_F(ConversionRunTest, TwoEntriesAtOncePauseAndStopTogether) {
  if (vm::TSetupIni::MaxConvertAtOnce() < 2) GTEST_SKIP() << "a single core converts one at a time";
  windows->Form_Preferences->SetConvertAtOnce(2);
  EXPECT_EQ(vm::TIniFile(dir + "Setup.ini").ReadInteger("Setup", "ConvertAtOnce", 0), 2);
  const QString clip = QString::fromStdString(
      vmtest::Generate("run-10s.avi",
                       "-f lavfi -i testsrc=duration=10:size=640x480:rate=25 -f lavfi -i "
                       "sine=duration=10:sample_rate=44100 -c:v mpeg4 -c:a mp2 -shortest"));
  main->Tree1->AddFiles({clip, clip, clip});
  Progress().SetStopQuestion([] { return true; });
  bool bothConverting = false, bothPaused = false, thirdWaiting = false, resumed = false;
  run->ShowProgress = [&](vm::TForm_Convert& p) {
    p.show();
    RunUntil([&] {
      bothConverting = Entry(0).State == "Converting" && Entry(1).State == "Converting";
      return bothConverting || p.Button_SP->text() == "Finish";
    });
    thirdWaiting = Entry(2).State == "Ready";
    p.Button_SPClick();  // pause
    bothPaused = main->Transcoder.Task(0)->Suspended() && main->Transcoder.Task(1)->Suspended();
    p.Button_SPClick();  // resume
    resumed = !main->Transcoder.Task(0)->Suspended() && !main->Transcoder.Task(1)->Suspended();
    EXPECT_TRUE(p.CloseWindow());  // stop, answered OK
  };
  run->GlimButton_RUNClick();
  EXPECT_TRUE(bothConverting);
  EXPECT_TRUE(thirdWaiting);
  EXPECT_TRUE(bothPaused);
  EXPECT_TRUE(resumed);
  for (int row : {0, 1, 2}) EXPECT_EQ(Entry(row).State, "Ready") << row;
  // Neither the stopped outputs nor the one that never started leave a file.
  EXPECT_EQ(FilesIn(main->video_name1->text().toStdString()), std::vector<std::string>{});
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(main->ConversionState(), 0);
  EXPECT_FALSE(Progress().isVisible());
}
