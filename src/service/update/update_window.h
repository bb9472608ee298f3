#pragma once
// TForm_Update ("Updating"): downloads the offered files one after another with a counter
// and a gauge, records them in Update.dat and hands over to the updater.
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/update/update_check.h"
#include "service/update/update_description.h"
#include "service/update/update_net.h"
#include "service/update/update_settings.h"

namespace vm {

class TForm_Update : public QDialog {
  Q_OBJECT
 public:
  enum class TOutcome { None, Finished, NoUpdater, NoConnection, DownloadError, Cancelled };

  explicit TForm_Update(std::string programDir, QWidget* parent = nullptr);
  ~TForm_Update() override;

  // The update lists, filled by the check before the window is shown.
  void SetFiles(std::vector<TUpdateFile> files) { files_ = std::move(files); }
  const std::vector<TUpdateFile>& Files() const { return files_; }
  // The version the files make up, kept in Update.dat once they are installed.
  void SetVersion(std::string version) { version_ = std::move(version); }

  // Replaces the message boxes (tests answer them).
  void SetAsk(TUpdateAsk ask) { ask_ = std::move(ask); }
  // Ends the program once the updater runs.
  void SetEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }
  // The program's own file name, the first line of Update.dat.
  void SetOwnName(std::string name) { ownName_ = std::move(name); }

  TOutcome LastOutcome() const { return outcome_; }
  qint64 GaugeValue() const { return gaugeValue_; }

  // Handlers, named after their controls.
  void FormShow();
  void Timer1Timer();
  void Button_OKClick();      // the download
  void bsSkinButton2Click();  // "Cancel"

 signals:
  void GaugeChanged(qint64 value);

 public slots:
  void reject() override;  // Escape and the close button are "Cancel"

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool Ask(TUpdateMessageKind kind, const std::string& text, bool okCancel);
  void SetGauge(qint64 value, qint64 maximum);
  void SetGaugeText(const QString& text);
  void Stop(TOutcome outcome, const char* message);
  void Finish(const std::vector<std::string>& installed, bool updaterListed);

  std::string programDir_;
  std::string ownName_;
  std::vector<TUpdateFile> files_;
  std::string version_;
  TUpdateAsk ask_;
  std::function<void()> endProgram_;
  std::unique_ptr<TUpdateNet> net_;  // made at the first download
  TUpdateCancel cancel_;
  bool downloading_ = false;
  qint64 arrived_ = 0;  // bytes of this run so far, over all files
  qint64 gaugeValue_ = 0;
  qint64 gaugeMax_ = 0;
  TOutcome outcome_ = TOutcome::None;

  QLabel* Label2 = nullptr;  // "Updating ..."
  QLabel* Label1 = nullptr;  // "[i/n]"
  QProgressBar* Gauge1 = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* bsSkinButton2 = nullptr;
  QTimer* Timer1 = nullptr;
};

}  // namespace vm
