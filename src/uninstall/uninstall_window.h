#pragma once
// The uninstaller's window: status texts, the file being removed and the progress over the
// list; about a second after it shows, the removal runs.
#include <QWidget>

#include "uninstall/uninstall_run.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vm::uninstall {

// QMessageBox for each message.
class TMessageBoxes : public TUninstallMessages {
 public:
  bool Ask(const std::string& caption, const std::string& text) override;
  void Show(TMessageKind kind, const std::string& caption, const std::string& text) override;
};

class TForm1 : public QWidget, public TUninstallView {
  Q_OBJECT
 public:
  TForm1(TUninstallSetup setup, TUninstallMessages& messages, QWidget* parent = nullptr);
  ~TForm1() override;

  // False when the program ends without showing the window (answered No, unusable list).
  bool Started() const { return started_; }
  const TUninstallRun& Run() const { return run_; }

  QLabel* Label29 = nullptr;
  QLabel* Label28 = nullptr;
  QLabel* Label27 = nullptr;
  QLabel* Label30 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Button14 = nullptr;
  QTimer* Timer1 = nullptr;
  QListWidget* ListBox1 = nullptr;

  void ShowFile(const std::string& line) override;
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgress(int position) override;
  void Pause(int milliseconds) override;

 signals:
  // The removal has run and its messages were answered; the window closes next.
  void Finished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Timer1Timer();

  TUninstallRun run_;
  bool started_ = false;
  bool removing_ = false;
};

}  // namespace vm::uninstall
