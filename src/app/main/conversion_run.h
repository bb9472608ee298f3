#pragma once
// The conversion run of the main window: the run button, the engine's four events, the
// progress window's host, the tray icon and its menu, and the after-done actions.
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <string>

#include "app/previewer/previewer.h"
#include "core/jobs/job_queue.h"
#include "core/jobs/output_check.h"
#include "core/run/run_progress.h"
#include "service/progress/convert_window.h"

namespace vm {

class TForm1;
struct TTree;
class TListNode;

class TConversionRun : public QObject, public TConvertHost, public TJobMessages {
  Q_OBJECT
 public:
  explicit TConversionRun(TForm1& form);
  ~TConversionRun() override;

  void SetProgressWindow(TForm_Convert* progress);
  TForm_Convert* Progress() const { return progress_; }
  const TJobLists& Lists() const { return lists_; }

  // How the progress window is shown and waited for (tests drive it); default: modal.
  std::function<void(TForm_Convert&)> ShowProgress;
  // The failed-task warning; default: a message box with the program's title.
  std::function<void(const std::string&)> FailureMessage;
  // Without a tray on the desktop "Background" only minimises the main window.
  bool TrayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
  // Effects on one frame of an entry, on the worker thread; default: the main window's effects.
  std::function<void(const TTree& entry, TBitmap& frame)> ApplyEffects;

  // Handlers.
  void GlimButton_RUNClick();
  void TranscoderProgress(const TProgressInfo& info);
  void TranscoderPreviewBitmap(const TPreviewInfo& info);
  void TranscoderCustomHook(THookInfo& info);  // worker thread
  // Any thread: handed to the main thread in the order the events came.
  void TranscoderTerminate(const TTerminateInfo& info);
  // Main thread. checkFailure: why the finished task's output failed its check.
  void Terminated(const TTerminateInfo& info, const std::string& checkFailure = "");
  void OpenWindow1Click();
  void Pause1Click();
  void Exit2Click();
  void TrayIcon1Activated(QSystemTrayIcon::ActivationReason reason);
  // The joining pass of a merge, once the first pass has ended (Timer_merge).
  void Timer_mergeTimer();
  // The main window closes: a run still showing its progress window is stopped and that
  // window closed, so the program can end.
  void StopForClose();

  int TrayPictureIndex() const { return trayPicture_; }
  QString TrayHint() const { return trayHint_; }
  static QIcon TrayPicture(int index);  // 0 (empty) .. 10 (full)

  // TConvertHost
  void SetConversionState(int state) override;
  void EnableMainWindow(bool on) override;
  bool InTray() const override { return inTray_; }
  void SetMergePass(bool on) override;
  void SetPauseItem(bool enabled, const QString& caption) override;
  void GoToTray() override;
  void DeleteMergeFiles() override;
  void RunStopped() override { stopped_ = true; }
  int ConcurrentCount() const override;

  // TJobMessages: the "Error ID=01" box.
  void Warning(const std::string& text) override;

 private:
  TListNode* FindNode(const std::string& id) const;
  void SetTray(int picture, const QString& hint);
  // While minimised without a tray: "42 % - Vidmoor".
  void ShowTitleProgress(int percent);
  void AfterDone();
  // The end of a run in the progress window; the after-done action follows unless it failed.
  void Finish(bool afterDone = true);
  void AttachEngine();
  // The temporary files of the tasks queued from `firstTask` on (and the merge files made
  // since), noted on the entry so that the kept list knows them.
  void NoteTemporaryFiles(TTree& entry, int firstTask, std::size_t firstTemp, std::size_t firstFiller);
  // The run is over: what is left of its temporary files goes, and the list forgets them.
  void RemoveTemporaryFiles();

  TForm1& form_;
  TForm_Convert* progress_ = nullptr;
  TJobLists lists_;
  bool inTray_ = false;
  bool minimised_ = false;  // "Background" without a tray, until the run's window closes
  bool progressShowing_ = false;
  bool stopped_ = false;  // the user stopped this run
  TRunProgress runProgress_;
  TOutputCheck outputCheck_;  // prepared before each pass starts
  int trayPicture_ = 0;
  QString trayHint_;
};

}  // namespace vm
