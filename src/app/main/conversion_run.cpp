/*
 * Drives a conversion run for the main window. GlimButton_RUNClick builds the engine's task queue
 * from the checked top-level entries, with merged items going through a first merge pass, and
 * records in TaskEntryIDs which entry each task index belongs to. It then shows the progress
 * window and blocks until it closes. While it is up, the engine's progress, preview, hook and
 * terminate events update entry states, the bars, the title and the tray icon. Terminate is
 * checked on the engine's thread and handed to Terminated on the main thread, which either starts
 * Timer_merge for the joining pass or calls Finish. Temporary outputs are noted on their entries
 * when queued and removed once the window closes.
 */
#include "app/main/conversion_run.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <filesystem>

#include "app/main/list_keeper.h"
#include "app/main/main_window.h"
#include "app/main/required_files.h"
#include "app/main/run_end_notice.h"
#include "common/user_dirs.h"
#include "core/jobs/part_file.h"
#include "core/merge/first_pass.h"
#include "core/run/after_done.h"
#include "core/run/run_texts.h"
#include "engine/ff_base_component.h"
#include "engine/file_names.h"
#include "platform/power.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "service/preferences_window.h"

namespace vm {

namespace {

// Passed to FailureMessage when a task ends with an exception and the output check gave no more
// specific reason.
constexpr char kFailedTaskMessage[] =
    "Current file can not be conversion! Please modify its profile settings.\n"
    "Tip: If your video does not contain sound, so the video can not be conversion.";

// Default ShowProgress: shows the window without making it modal and spins a local event loop
// until its finished signal. GlimButton_RUNClick therefore waits here while engine events and
// timers keep running.
void ShowModal(TForm_Convert& progress) {
  QEventLoop loop;
  QObject::connect(&progress, &QDialog::finished, &loop, &QEventLoop::quit);
  progress.show();
  loop.exec();
}

// Sets the bar to its maximum with the label "100 %" and repaints at once, so the full bar shows
// before control returns to the event loop.
void FillBar(QProgressBar* bar) {
  bar->setValue(bar->maximum());
  TForm_Convert::SetGaugeText(bar, "100 %");
  bar->repaint();
}

}  // namespace

TConversionRun::TConversionRun(TForm1& form) : QObject(&form), form_(form) {
  ShowProgress = ShowModal;
  ApplyEffects = [this](const TTree& entry, TBitmap& frame) { form_.Effects.ApplyEffects(frame, entry); };
  // Uses a fixed title when the application has no name set.
  FailureMessage = [](const std::string& text) {
    QMessageBox::warning(
        nullptr, QApplication::applicationName().isEmpty() ? "Vidmoor" : QApplication::applicationName(),
        QString::fromStdString(text));
  };
  AttachEngine();
  // With the engine's Preview on, each task shows its pictures in a floating window.
  form_.Transcoder.SetPreviewerFactory([] { return std::make_unique<TPreviewer>(); });

  // The tray items are found again later by object name, so these names must stay as they are:
  // SetPauseItem, Finish and Pause1Click all look up "Pause1".
  QMenu* tray = form_.TrayPopupMenu2;
  QAction* open = tray->addAction("Open Window");
  open->setObjectName("OpenWindow1");
  QAction* pause = tray->addAction("Pause");
  pause->setObjectName("Pause1");
  // Pause stays disabled until SetPauseItem or the run enables it.
  pause->setEnabled(false);
  QAction* exit = tray->addAction("Exit");
  exit->setObjectName("Exit2");
  connect(open, &QAction::triggered, this, [this] { OpenWindow1Click(); });
  connect(pause, &QAction::triggered, this, [this] { Pause1Click(); });
  connect(exit, &QAction::triggered, this, [this] { Exit2Click(); });
  connect(form_.TrayIcon1, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason r) { TrayIcon1Activated(r); });
  connect(form_.GlimButton_RUN, &TGlimButton::clicked, this, [this] { GlimButton_RUNClick(); });
  // Once the first merge pass ends, the timer ticks every 500 ms until ClearTasks stops throwing
  // and the join can be queued.
  form_.Timer_merge->setInterval(500);
  connect(form_.Timer_merge, &QTimer::timeout, this, [this] { Timer_mergeTimer(); });
  // The menu action follows the run button's enabled state, so it cannot start a run the button
  // would refuse.
  connect(form_.Action("StartConversion1"), &QAction::triggered, this, [this] {
    if (form_.GlimButton_RUN->isEnabled()) GlimButton_RUNClick();
  });
}

// Each engine callback captures this, so all four are cleared before the object goes. The sleep
// block is released as well, in case a run still holds it.
TConversionRun::~TConversionRun() {
  TTranscoder& t = form_.Transcoder;
  t.OnProgress = nullptr;
  t.OnPreviewBitmap = nullptr;
  t.OnCustomHook = nullptr;
  t.OnTerminate = nullptr;
  Power()->ReleaseSleep();
}

// Routes the engine's four events to this object's handlers. Progress and hook events that come
// with a null info pointer are dropped.
void TConversionRun::AttachEngine() {
  TTranscoder& t = form_.Transcoder;
  t.OnProgress = [this](TFFBaseComponent*, TProgressInfo* info) {
    if (info) TranscoderProgress(*info);
  };
  t.OnPreviewBitmap = [this](TFFBaseComponent*, const TPreviewInfo& info) { TranscoderPreviewBitmap(info); };
  t.OnCustomHook = [this](TFFBaseComponent*, THookInfo* info) {
    if (info) TranscoderCustomHook(*info);
  };
  t.OnTerminate = [this](TFFBaseComponent*, const TTerminateInfo& info) { TranscoderTerminate(info); };
}

// With nullptr there is no window, and most handlers return early.
void TConversionRun::SetProgressWindow(TForm_Convert* progress) {
  progress_ = progress;
  if (progress_) progress_->SetHost(this);
}

// Searches every node, top-level and child, by comparing the decimal text of its ID: ID 17 matches
// "17". Returns nullptr if the entry has been removed since it was queued.
TListNode* TConversionRun::FindNode(const std::string& id) const {
  for (TListNode* node : form_.Tree1->Tree().AllNodes())
    if (std::to_string(node->Data.ID) == id) return node;
  return nullptr;
}

void TConversionRun::GlimButton_RUNClick() {
  if (!progress_) return;
  TTranscoder& t = form_.Transcoder;
  TWorkspaceState& w = form_.Workspace();
  try {
    t.ClearTasks();
  } catch (...) {
    return;  // a run is still working
  }
  // A new queue is built only when the engine holds no tasks. The run lists and the window's merge
  // lists are emptied first, so no task index can point at an entry from an earlier run.
  if (t.TaskCount() == 0) {
    lists_.Clear();
    w.TaskEntryIDs.clear();
    form_.MergeTemp->clear();
    form_.Merge_ID_LIST->clear();
    TJobSettings settings;
    settings.OutputDir = form_.video_name1->text().toStdString();
    settings.ProgramDir = form_.ProgramFolder();
    // The preferences window's setting wins; without that window, the stored setup decides.
    settings.ClipAccurate =
        form_.Preferences() ? form_.Preferences()->ClipAccurate() : form_.Setup().ClipMode();
    settings.MergePass = w.MergePass;
    settings.JoinOutput = w.JoinOutput;
    // A fresh program folder has no output folder yet.
    std::error_code ec;
    std::filesystem::create_directories(settings.OutputDir, ec);
    const TJobBuilder builder(settings);
    TJobQueue queue(t, builder, lists_, *this);
    TMergeFirstPass firstPass(queue, lists_, *form_.MainProbe, settings.ProgramDir);
    bool ok = true;
    // Skips unchecked entries, entries with no profile and entries already done. The first entry
    // that fails to queue ends the loop, and below that ends the whole run.
    for (const auto& node : form_.Tree1->Tree().TopLevel()) {
      TTree& entry = node->Data;
      if (!node->Checked || entry.ProfileName == "---" || entry.State == "Done") continue;
      form_.Tree1->SetCurrentEntry(&entry);
      if (entry.State == "Failed") entry.State = "Ready";  // tried again
      // These counts are taken before queuing so that NoteTemporaryFiles notes only what this
      // entry added. For example, with 3 tasks queued before and 2 added, tasks 3 and 4 are noted.
      const int firstTask = t.TaskCount();
      const std::size_t firstTemp = lists_.MergeTemp.size();
      const std::size_t firstFiller = lists_.MergeFillers.size();
      // A merged item queues its children's files as the first merge pass; Timer_mergeTimer queues
      // the join later.
      if (node->Kind() == TNodeKind::MergedItem) {
        std::vector<const TTree*> children;
        for (const auto& child : node->Children()) children.push_back(&child->Data);
        ok = firstPass.Queue(entry, children);
      } else {
        ok = queue.QueueEntry(entry);
      }
      // Files are noted even when queuing failed, so the cleanup below also finds outputs that
      // were created before the failure.
      NoteTemporaryFiles(entry, firstTask, firstTemp, firstFiller);
      if (!ok) break;
    }
    // Index i of TaskEntryIDs is the ID of the entry that engine task i belongs to; every event
    // handler looks entries up through it.
    w.TaskEntryIDs = lists_.TaskEntryIDs;
    // The window's lists carry the merge files and IDs on to Timer_mergeTimer and
    // DeleteMergeFiles.
    for (const std::string& line : lists_.MergeTemp) form_.MergeTemp->addItem(QString::fromStdString(line));
    for (const std::string& line : lists_.Merge_ID_LIST)
      form_.Merge_ID_LIST->addItem(QString::fromStdString(line));
    if (!ok) {
      // No run starts: the merge files written so far would stay behind in "Merge/".
      DeleteMergeFiles();
      RemoveTemporaryFiles();
      return;
    }
    // On disk before the first byte is written: a killed run's files are known at the next start.
    if (TListKeeper* keeper = form_.ListKeeper()) keeper->SaveNow();
  }
  form_.GlimButton_RUN->setEnabled(false);
  // Every run reports to this window, whatever detached the engine before.
  AttachEngine();
  // stopped_ tells NoticeRunEnd whether the user stopped this run; RunStopped and Exit2Click set
  // it.
  stopped_ = false;
  for (QProgressBar* bar : {progress_->Gauge, progress_->Main_Gauge}) {
    bar->setRange(0, 100);
    bar->setValue(0);
    TForm_Convert::SetGaugeText(bar, "");
  }
  progress_->Button_SP->setText("Start");

  // The probe is reopened on a data file the program needs. Without that file the run ends before
  // any task starts.
  form_.MainProbe->Close();
  if (!form_.MainProbe->Open(form_.ProgramFolder() + "data/oldfilm.dat")) {
    Warning(kRequiredFilesMessage);
    RemoveTemporaryFiles();  // the queued outputs were created empty
    form_.Tree1->Tree1AfterPaint();
    return;
  }
  // With no task queued, no window is shown, but the entry states below are still reset.
  if (t.TaskCount() > 0) {
    SetTray(0, "Converting...");
    // A priority outside tpIdle..tpHighest falls back to tpNormal.
    const int priority = form_.Preferences() ? form_.Preferences()->Priority() : tpNormal;
    t.SetThreadPriority(
        static_cast<TThreadPriority>(priority < tpIdle || priority > tpHighest ? tpNormal : priority));
    QCoreApplication::processEvents();
    // Centres the window on the primary screen. For example, on a screen 1920 wide at x 0, a
    // window 600 wide goes to x 660.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect s = screen->geometry();
      progress_->move(s.x() + s.width() / 2 - progress_->width() / 2,
                      s.y() + s.height() / 2 - progress_->height() / 2);
    }
    // Prepared for this pass here; Timer_mergeTimer prepares them again for the join.
    runProgress_.Start(t.TaskCount(), ConcurrentCount());
    outputCheck_.Prepare(t);
    // The desktop must not go to sleep under a running conversion.
    Power()->InhibitSleep("Converting video");
    form_.Tree1->SetProgressShowing(true);
    progressShowing_ = true;
    // Every engine event of the run is handled while this call blocks.
    ShowProgress(*progress_);
    progressShowing_ = false;
    // Restores the title that ShowTitleProgress changed while the window was minimised.
    if (minimised_) form_.setWindowTitle(kMainTitle);
    minimised_ = false;
    // Tasks that never started, or were stopped, leave their temporary outputs.
    RemoveTemporaryFiles();
    form_.Tree1->SetProgressShowing(false);
    Power()->ReleaseSleep();
  }
  // If the run is still in the tray when its window ends, the main window is closed instead of
  // shown again.
  if (inTray_) {
    form_.close();
    return;
  }
  // Entries caught mid-run, whether stopped or never started, go back to Ready so that the next
  // run queues them again.
  for (const auto& node : form_.Tree1->Tree().TopLevel())
    if (node->Data.State == "Converting" || node->Data.State == "Waiting") node->Data.State = "Ready";
  form_.Tree1->Repaint();
}

// Finish sets state 0, so reports that arrive after the run has ended are dropped.
void TConversionRun::TranscoderProgress(const TProgressInfo& p) {
  if (form_.ConversionState() == 0 || !progress_) return;
  try {
    TTranscoder& t = form_.Transcoder;
    TOutputOptions output;
    t.GetOutputOptions(p.TaskIndex, 0, output);
    const std::string caption = ClipCaption(p.TaskIndex, t.TaskCount(), ShownFileName(output.FileName));
    const auto& ids = form_.Workspace().TaskEntryIDs;
    // The task index is range-checked against TaskEntryIDs. A task with no entry still moves the
    // bars.
    if (p.TaskIndex >= 0 && p.TaskIndex < static_cast<int>(ids.size())) {
      TListNode* node = FindNode(ids[static_cast<std::size_t>(p.TaskIndex)]);
      // A merged item stays failed once one of its files failed.
      if (node && node->Data.State != "Failed") {
        node->Data.State = "Converting";
        node->Data.StateNote.clear();
        form_.Tree1->Repaint();
      }
    }
    // When no percent can be worked out, the report changes only the entry state.
    const std::optional<int> percent = TaskPercent(p.CurrentDuration, p.TotalDuration);
    if (!percent) return;
    runProgress_.Report(p.TaskIndex, *percent);
    // Tasks converting side by side: the current bar stays with one of them until it ends.
    if (runProgress_.Follows(p.TaskIndex)) {
      progress_->Gauge->setRange(0, 100);
      progress_->Gauge->setValue(*percent);
      TForm_Convert::SetGaugeText(progress_->Gauge, QString("%1 %").arg(*percent));
      progress_->Label1->setText(QString::fromStdString(caption));
    }
    // The overall bar moves on every report, whichever task sent it.
    const int overall = runProgress_.Overall();
    progress_->Main_Gauge->setRange(0, 100);
    progress_->Main_Gauge->setValue(overall);
    TForm_Convert::SetGaugeText(progress_->Main_Gauge, QString("%1 %").arg(overall));
    ShowTitleProgress(overall);
    // vm:: picks the free function that maps the overall percent to a picture number, not this
    // class's static TrayPicture, which draws the icon.
    SetTray(vm::TrayPicture(overall),
            QString::fromStdString(caption) + "\nElapsed time:" + progress_->Label5->text() +
                "\nRemaining time:" + progress_->Label7->text() + QString("\n%1 % Processed").arg(overall));
  } catch (...) {
    // A progress report never stops the run.
  }
}

// A negative task index is drawn whatever the current bar follows.
void TConversionRun::TranscoderPreviewBitmap(const TPreviewInfo& info) {
  if (form_.ConversionState() == 0 || !progress_ || !info.Bitmap) return;
  // Tasks side by side: the preview shows the task the current bar follows.
  if (info.TaskIndex >= 0 && !runProgress_.Follows(info.TaskIndex)) return;
  try {
    progress_->Image_preview->DrawPicture(*info.Bitmap);
  } catch (...) {
  }
}

// Runs on the worker thread. The task's output Tag holds the ID of its entry, and effects are
// applied only for entries with EffectOn.
void TConversionRun::TranscoderCustomHook(THookInfo& info) {
  // The list does not change while the progress window is up, so reading it here is safe.
  if (form_.ConversionState() == 0 || !info.Bitmap) return;
  try {
    TOutputOptions output;
    form_.Transcoder.GetOutputOptions(info.TaskIndex, 0, output);
    TListNode* node = FindNode(std::to_string(output.Tag));
    if (node && node->Data.EffectOn && ApplyEffects) ApplyEffects(node->Data, *info.Bitmap);
  } catch (...) {
  }
}

// Settle may turn a finished task into a failure. A message is built only when the check raised
// the failure itself, or when the engine's own error was a disk-write one.
void TConversionRun::TranscoderTerminate(const TTerminateInfo& info) {
  // Checked here, off the main thread: the events wait for each other, so the order holds.
  TTerminateInfo checked = info;
  outputCheck_.Settle(checked);
  std::string checkFailure;
  if (checked.Exception && (!info.Exception || IsDiskWriteErrorText(info.ExceptionMsg))) {
    TOutputOptions output;
    form_.Transcoder.GetOutputOptions(info.TaskIndex, 0, output);
    checkFailure = ShownFileName(output.FileName) + ":\n" + checked.ExceptionMsg;
  }
  // Queued calls to one receiver run in the order they were posted.
  QMetaObject::invokeMethod(
      this, [this, checked, checkFailure] { Terminated(checked, checkFailure); }, Qt::QueuedConnection);
}

// A negative TaskIndex marks the end of the whole pass; any other value means a single task ended.
void TConversionRun::Terminated(const TTerminateInfo& info, const std::string& checkFailure) {
  if (form_.ConversionState() == 0 || !progress_) return;
  TWorkspaceState& w = form_.Workspace();
  TListNode* node = nullptr;
  if (info.TaskIndex >= 0 && info.TaskIndex < static_cast<int>(w.TaskEntryIDs.size()))
    node = FindNode(w.TaskEntryIDs[static_cast<std::size_t>(info.TaskIndex)]);
  // Read before Ended, which may move the current bar on to another task.
  const bool shown = info.TaskIndex >= 0 && runProgress_.Follows(info.TaskIndex);
  runProgress_.Ended(info.TaskIndex);
  if (info.TaskIndex >= 0 && info.Finished) {
    if (shown) {
      FillBar(progress_->Gauge);
      progress_->Image_preview->FillBlack();
    }
    // A merged item one of whose files failed stays failed after its join.
    if (node && node->Data.State != "Failed") {
      // After its first pass a merged item waits for the join; after the join, or for a plain
      // entry, it is Done.
      node->Data.State = node->Data.IsMerged && !w.MergePass ? "Waiting" : "Done";
      node->Data.StateNote = info.Note;
      form_.Tree1->Repaint();
    }
    const TForm_Preferences* prefs = form_.Preferences();
    const bool sound = prefs ? prefs->SoundOn() : form_.Setup().Sound();
    // A missing or unreadable sound file stays silent.
    if (sound) Sound()->PlayAsync(prefs ? prefs->SoundPath() : form_.Setup().SoundFile());
  }
  // A failed output check overrides the Done set just above.
  if (!checkFailure.empty() && node) {
    node->Data.State = "Failed";
    form_.Tree1->Repaint();
  }
  // The check's reason replaces the generic message when there is one.
  if (info.Exception) FailureMessage(checkFailure.empty() ? kFailedTaskMessage : checkFailure);
  if (info.TaskIndex < 0) {
    // When the first merge pass ends, the join is started from the timer and not from inside this
    // handler.
    if (form_.MergeTemp->count() > 0 && !w.MergePass) {
      form_.Timer_merge->start();
      return;
    }
    Finish();
  }
}

// Leaves the window open showing a finished run. State 0 makes later engine events return early,
// and afterDone false skips the after-done actions when the run failed.
void TConversionRun::Finish(bool afterDone) {
  FillBar(progress_->Gauge);
  FillBar(progress_->Main_Gauge);
  progress_->Image_preview->FillBlack();
  progress_->Button_SP->setText("Finish");
  progress_->Button_cancel->setEnabled(false);
  progress_->Timer1->stop();
  progress_->Label7->setText("00:00:00");
  form_.SetConversionState(0);
  SetTray(10, "100 % Processed");
  ShowTitleProgress(100);
  if (QAction* pause = form_.TrayPopupMenu2->findChild<QAction*>("Pause1")) pause->setEnabled(false);
  progress_->Button2->setEnabled(false);
  form_.Tree1->Repaint();
  form_.GlimButton_RUN->update();
  Power()->ReleaseSleep();
  NoticeRunEnd(form_, lists_.TaskEntryIDs, stopped_);
  if (afterDone) AfterDone();
}

// AfterDoneSteps turns the user's choice into steps, which are done in this order. Without a
// preferences window the choice is adNoAction.
void TConversionRun::AfterDone() {
  const int choice = form_.Preferences() ? form_.Preferences()->AfterDone() : adNoAction;
  const TAfterDoneSteps steps = AfterDoneSteps(choice);
  if (steps.CloseProgress) progress_->Button_SPClick();  // "Finish" closes it
  if (steps.OpenFolder) Shell()->Open(form_.video_name1->text().toStdString());
  if (steps.StartCloseTimer) form_.Timer_close->start();
  if (steps.Reboot) Power()->Reboot();
  if (steps.PowerOff) Power()->PowerOff();
}

// Draws a rounded frame and fills its inner bar in tenths, with the index clamped to 0..10. For
// example, index 7 fills 24*7/10 = 16 pixels.
QIcon TConversionRun::TrayPicture(int index) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(44, 60, 110), 2));
  p.setBrush(QColor(248, 248, 248));
  p.drawRoundedRect(QRectF(2, 8, 28, 16), 3, 3);
  const int filled = 24 * std::clamp(index, 0, 10) / 10;
  if (filled > 0) p.fillRect(QRect(4, 10, filled, 12), QColor(96, 120, 190));
  return QIcon(pixmap);
}

void TConversionRun::ShowTitleProgress(int percent) {
  if (minimised_) form_.setWindowTitle(QString("%1 % - %2").arg(percent).arg(kMainTitle));
}

// The picture and hint are kept so TrayPictureIndex and TrayHint can report them.
void TConversionRun::SetTray(int picture, const QString& hint) {
  trayPicture_ = picture;
  trayHint_ = hint;
  form_.TrayIcon1->setIcon(TrayPicture(picture));
  form_.TrayIcon1->setToolTip(hint);
}

void TConversionRun::TrayIcon1Activated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) OpenWindow1Click();
}

// The progress window comes back only when it has left "Start", meaning a run showed it, and the
// state is not -1.
void TConversionRun::OpenWindow1Click() {
  inTray_ = false;
  form_.TrayIcon1->hide();
  form_.showNormal();
  form_.activateWindow();
  if (progress_ && form_.ConversionState() != -1 && progress_->Button_SP->text() != "Start") {
    QCoreApplication::processEvents();
    progress_->show();
    progress_->raise();
  }
}

// The tray item's text holds the state. "Pause" pauses the engine and the window's clock, and
// anything else resumes them; the window's button text follows.
void TConversionRun::Pause1Click() {
  QAction* pause = form_.TrayPopupMenu2->findChild<QAction*>("Pause1");
  if (!pause || !progress_) return;
  try {
    if (pause->text() == "Pause") {
      pause->setText("Resume");
      form_.Transcoder.Pause();
      progress_->Button_SP->setText("Resume");
      progress_->Timer1->stop();
    } else {
      pause->setText("Pause");
      form_.Transcoder.Resume();
      progress_->Button_SP->setText("Pause");
      progress_->Timer1->start();
    }
  } catch (...) {
  }
}

// Outside state 1 Exit just closes the main window. During a run the engine is paused while the
// user is asked, and resumed if they decline.
void TConversionRun::Exit2Click() {
  if (form_.ConversionState() != 1 || !progress_) {
    form_.close();
    return;
  }
  try {
    form_.Transcoder.Pause();
    if (!progress_->AskStop()) {
      form_.Transcoder.Resume();
      return;
    }
    progress_->Timer1->stop();
    stopped_ = true;
    form_.Transcoder.Stop(false);
  } catch (...) {
  }
  // Reached after a stop, or after an engine exception during one.
  progress_->CloseWindow();
}

// Only while ShowProgress is blocking is there a window to stop.
void TConversionRun::StopForClose() {
  if (progressShowing_ && progress_) progress_->StopAndClose();
}

// The preferences window's count wins; the stored setup is used without it.
int TConversionRun::ConcurrentCount() const {
  const TForm_Preferences* prefs = form_.Preferences();
  return prefs ? prefs->ConvertAtOnce() : form_.Setup().ConvertAtOnce();
}

void TConversionRun::SetConversionState(int state) {
  form_.SetConversionState(state);
}

void TConversionRun::EnableMainWindow(bool on) {
  // The progress window is the main window's child: only the main window's own parts go.
  form_.centralWidget()->setEnabled(on);
  form_.menuBar()->setEnabled(on);
}

void TConversionRun::SetMergePass(bool on) {
  form_.Workspace().MergePass = on;
  // Outputs of later runs are not joins.
  if (!on) form_.Workspace().JoinOutput = false;
}

void TConversionRun::SetPauseItem(bool enabled, const QString& caption) {
  if (QAction* pause = form_.TrayPopupMenu2->findChild<QAction*>("Pause1")) {
    pause->setEnabled(enabled);
    pause->setText(caption);
  }
}

void TConversionRun::GoToTray() {
  if (!TrayAvailable) {
    // Hidden without a tray icon the program could not be brought back; minimised, its
    // title tells the progress instead.
    minimised_ = true;
    ShowTitleProgress(runProgress_.Overall());
    form_.showMinimized();
    return;
  }
  // Both windows are hidden, and OpenWindow1Click brings them back.
  inTray_ = true;
  form_.TrayIcon1->show();
  if (progress_) progress_->hide();
  form_.hide();
}

// Lines holding a single space are skipped. The fillers are removed as well, then all three lists
// are emptied.
void TConversionRun::DeleteMergeFiles() {
  for (int i = 0; i < form_.MergeTemp->count(); ++i) {
    const std::string file = form_.MergeTemp->item(i)->text().toStdString();
    if (file == " ") continue;
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
  for (const std::string& file : lists_.MergeFillers) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
  lists_.MergeFillers.clear();
  form_.MergeTemp->clear();
  form_.Merge_ID_LIST->clear();
}

// Notes every task from firstTask up to the engine's current count, then the merge files and
// fillers added since the given sizes.
void TConversionRun::NoteTemporaryFiles(TTree& entry, int firstTask, std::size_t firstTemp,
                                        std::size_t firstFiller) {
  const TTranscoder& t = form_.Transcoder;
  for (int i = firstTask; i < t.TaskCount(); ++i) {
    TOutputOptions output;
    t.GetOutputOptions(i, 0, output);
    NotePartFile(entry, output.FileName);
  }
  for (std::size_t i = firstTemp; i < lists_.MergeTemp.size(); ++i)
    if (lists_.MergeTemp[i] != " ") NotePartFile(entry, lists_.MergeTemp[i]);
  for (std::size_t i = firstFiller; i < lists_.MergeFillers.size(); ++i)
    NotePartFile(entry, lists_.MergeFillers[i]);
}

// Each node's noted files are removed. The kept list is saved only if some node had any, so the
// saved list stops naming them.
void TConversionRun::RemoveTemporaryFiles() {
  bool any = false;
  for (TListNode* node : form_.Tree1->Tree().AllNodes()) {
    any = any || !node->Data.PartFiles.empty();
    RemoveNotedFiles(node->Data, UserDirs(form_.ProgramFolder()).Merge);
  }
  if (TListKeeper* keeper = form_.ListKeeper(); keeper && any) keeper->SaveNow();
}

// Passes the text to the main window's Say.
void TConversionRun::Warning(const std::string& text) {
  form_.Say(text);
}

}  // namespace vm
