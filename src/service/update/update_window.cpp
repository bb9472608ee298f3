/*
 * Downloads the update files in a modal dialog. Each programmatic show starts a 500 ms single-shot
 * timer that calls Button_OKClick. That method checks every target, downloads each file into a
 * staging folder while progress callbacks drive the counter and gauge, then installs the staged
 * files and hands over to Finish. Finish writes Update.dat, resets the setup dates and starts the
 * updater. Every failure goes through Stop, which records the outcome and rejects, and
 * downloading_ keeps a click, a timer tick or a cancel from overlapping a running download.
 */
#include "service/update/update_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QShowEvent>
#include <cmath>

#include "common/program_dir.h"
#include "service/setup_ini.h"
#include "service/update/update_download.h"
#include "service/update/update_list.h"
#include "service/update/update_message_box.h"
#include "service/update/update_schedule.h"
#include "service/update/update_stage.h"
#include "service/update/update_target.h"
#include "service/update/update_texts.h"

namespace vm {

namespace {
constexpr int kGaugeSteps = 1000;  // the bar's own range; sizes beyond int are scaled into it
}  // namespace

// programDir_ gets a trailing '/' so that programDir_ + kUpdaterName is a path, and ownName_
// defaults to the running executable's file name until SetOwnName replaces it.
TForm_Update::TForm_Update(std::string programDir, QWidget* parent)
    : QDialog(parent),
      programDir_(IncludeTrailingSlash(programDir)),
      ownName_(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString()) {
  setObjectName("Form_Update");
  setWindowTitle("Updating");
  setFixedSize(436, 145);
  Label2 = new QLabel("Updating ...", this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(16, 12, 200, 20);
  Label1 = new QLabel("[1/1]", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(340, 12, 80, 20);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setGeometry(16, 40, 404, 24);
  Gauge1->setRange(0, kGaugeSteps);
  Gauge1->setValue(0);
  Gauge1->setAlignment(Qt::AlignCenter);
  Gauge1->setFormat("0 %");
  Button_OK = new QPushButton("Download Now", this);
  Button_OK->setObjectName("Button_OK");
  Button_OK->setGeometry(224, 96, 96, 28);
  // Stays hidden: the download starts from the timer, and hideEvent re-enables it for the next
  // show.
  Button_OK->hide();
  bsSkinButton2 = new QPushButton("Cancel", this);
  bsSkinButton2->setObjectName("bsSkinButton2");
  bsSkinButton2->setGeometry(328, 96, 92, 28);
  bsSkinButton2->setAutoDefault(false);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(500);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  connect(bsSkinButton2, &QPushButton::clicked, this, [this] { bsSkinButton2Click(); });
}

TForm_Update::~TForm_Update() = default;

void TForm_Update::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show() from the program starts the download, not a show the window system sends on its
  // own.
  if (!event->spontaneous()) FormShow();
}

void TForm_Update::hideEvent(QHideEvent* event) {
  // A pending tick must not start a download in a hidden window.
  Timer1->stop();
  Button_OK->setEnabled(true);
  QDialog::hideEvent(event);
}

void TForm_Update::FormShow() {
  outcome_ = TOutcome::None;
  SetGauge(0, 0);
  Label1->setText(QStringLiteral("[1/%1]").arg(files_.size()));
  Label1->repaint();
  Timer1->start();
}

void TForm_Update::Timer1Timer() {
  Timer1->stop();
  Button_OKClick();
}

bool TForm_Update::Ask(TUpdateMessageKind kind, const std::string& text, bool okCancel) {
  if (ask_) return ask_(kind, text, okCancel);
  return UpdateMessageBox(this, kind, text, okCancel);
}

// Scales a 64-bit size into the bar's 0..1000: value 3,000,000,000 of 6,000,000,000 gives bar 500
// and "50 %", and maximum 0 gives 0 and "0 %".
void TForm_Update::SetGauge(qint64 value, qint64 maximum) {
  gaugeValue_ = value;
  gaugeMax_ = maximum;
  const int percent =
      maximum > 0
          ? static_cast<int>(std::lround(100.0 * static_cast<double>(value) / static_cast<double>(maximum)))
          : 0;
  Gauge1->setValue(
      maximum > 0 ? static_cast<int>(static_cast<double>(value) * kGaugeSteps / static_cast<double>(maximum))
                  : 0);
  SetGaugeText(QStringLiteral("%1 %").arg(percent));
  emit GaugeChanged(value);
}

void TForm_Update::SetGaugeText(const QString& text) {
  Gauge1->setFormat(text);
  Gauge1->repaint();
}

// A null message ends silently, as on cancel; QDialog::reject is called directly so that the
// overridden reject does not run the cancel handler again.
void TForm_Update::Stop(TOutcome outcome, const char* message) {
  outcome_ = outcome;
  downloading_ = false;
  if (message) Ask(TUpdateMessageKind::Error, message, false);
  QDialog::reject();
}

void TForm_Update::Button_OKClick() {
  if (downloading_) return;
  Button_OK->setEnabled(false);
  // Clears any earlier Cancel so it cannot stop this run.
  cancel_.Reset();
  arrived_ = 0;
  downloading_ = true;
  outcome_ = TOutcome::None;

  // Every target is checked before anything is fetched, so a bad line writes nothing.
  std::vector<std::pair<std::string, std::string>> places;  // folder and name
  for (const TUpdateFile& f : files_) {
    const std::optional<std::string> folder = UpdateFolder(f.FolderLine);
    if (!UpdateTarget(programDir_, f) || !folder) return Stop(TOutcome::DownloadError, kUpdateDownloadError);
    places.emplace_back(*folder, UpdateFileName(f.Address));
  }
  if (!net_) net_ = std::make_unique<TUpdateNet>();
  // Everything arrives in the staging folder first; the program folder changes only once
  // every file is there and is the one described.
  TUpdateStage stage(programDir_);
  if (!stage.Ready()) return Stop(TOutcome::DownloadError, kUpdateDownloadError);
  bool updaterListed = false;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    SetGauge(0, 0);
    Label1->setText(QStringLiteral("[%1/%2]").arg(i + 1).arg(files_.size()));
    Label1->repaint();
    // The index ties this file to its staged copy; a negative one means the stage could not take
    // it.
    const int index = stage.Add(places[i].first, places[i].second);
    if (index < 0) return Stop(TOutcome::DownloadError, kUpdateDownloadError);
    // Only a file named kUpdaterName in the program folder itself counts as the updater.
    updaterListed = updaterListed || (places[i].first.empty() && places[i].second == kUpdaterName);
    // received counts only this file, so arrived_ adds the earlier files: 400 bytes done and 100
    // received gives 500.
    const qint64 before = arrived_;
    TDownloadProgress progress;
    progress.Started = [this](qint64 size) { SetGauge(0, size); };
    progress.Received = [this, &before](qint64 received) {
      arrived_ = before + received;
      SetGauge(received, gaugeMax_);
    };
    const TDownloadResult result = DownloadUpdateFile(*net_, files_[i], stage, index, progress, cancel_);
    // A cancel wins over the result, even when the file was staged.
    if (cancel_.Cancelled()) return Stop(TOutcome::Cancelled, nullptr);
    switch (result) {
      case TDownloadResult::Staged:
        break;
      case TDownloadResult::NoLength:
        return Stop(TOutcome::NoConnection, kUpdateNoConnection);
      case TDownloadResult::Compressed:
        return Stop(TOutcome::DownloadError, kUpdateCompressed);
      case TDownloadResult::Failed:
        return Stop(TOutcome::DownloadError, kUpdateDownloadError);
      case TDownloadResult::Cancelled:
        return Stop(TOutcome::Cancelled, nullptr);
    }
  }
  if (!stage.Install()) return Stop(TOutcome::DownloadError, kUpdateDownloadError);
  Finish(stage.Targets(), updaterListed);
}

void TForm_Update::Finish(const std::vector<std::string>& installed, bool updaterListed) {
  SetGaugeText("100 %");
  Ask(TUpdateMessageKind::Information, kUpdateFinished, false);
  // Runs after the finished message, so a failure here still follows it with the error.
  if (!WriteUpdateList(programDir_, ownName_, installed, version_))
    return Stop(TOutcome::DownloadError, kUpdateDownloadError);
  const TSetupIni setup(programDir_);
  setup.SetDateCount(0);
  setup.SetDate(UpdateToday());

  // Only an updater that came with this signed update is started.
  const QString updater = QString::fromStdString(programDir_ + kUpdaterName);
  const QFileInfo info(updater);
  // startDetached is tried only for a listed, regular, executable updater, and it runs in the
  // program folder.
  if (updaterListed && info.isFile() && info.isExecutable() &&
      QProcess::startDetached(updater, {}, QString::fromStdString(programDir_))) {
    outcome_ = TOutcome::Finished;
    downloading_ = false;
    QDialog::accept();
    if (endProgram_) endProgram_();
    return;
  }
  // Without the updater the program goes on; the files are in place and listed.
  Ask(TUpdateMessageKind::Warning, kUpdateNoUpdater, false);
  outcome_ = TOutcome::NoUpdater;
  downloading_ = false;
  // Accepted rather than rejected, because the files are installed.
  QDialog::accept();
}

void TForm_Update::bsSkinButton2Click() {
  if (!downloading_) {
    QDialog::reject();
    return;
  }
  // Once anything has arrived, stopping loses work: ask first.
  if (arrived_ > 0 && !Ask(TUpdateMessageKind::Warning, kUpdateCancelQuestion, true)) return;
  // The question runs its own event loop, in which the download can finish or fail.
  if (!downloading_) return;  // it ended while the question was open
  // The running download sees the token, and Button_OKClick then ends with Cancelled.
  cancel_.Cancel();
  QDialog::reject();
}

// Escape and the close button therefore ask or cancel like the Cancel button.
void TForm_Update::reject() {
  bsSkinButton2Click();
}

}  // namespace vm
