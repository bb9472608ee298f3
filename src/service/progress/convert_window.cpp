/*
 * Builds the conversion window's fixed layout in code and drives one transcoder run, using the
 * caption of Button_SP as the run's state: "Start", "Pause", "Resume" or "Finish". Showing the
 * window calls FormActivate once, which starts the engine; the one-second timer then advances the
 * elapsed and remaining times and animates the bars. The Cancel button, Escape and the close box
 * all go through CloseWindow, which may ask before stopping and ends in FormClose to give the main
 * window back. Every host call is skipped while no host is set.
 */
#include "service/progress/convert_window.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QShowEvent>

#include "core/jobs/part_file.h"
#include "core/run/run_texts.h"
#include "service/progress/elided_label.h"

namespace vm {

// Any answer but OK, including dismissing the box, counts as keeping the run.
bool AskStopConverting(QWidget* parent) {
  return QMessageBox::warning(parent, "Vidmoor", kStopQuestion, QMessageBox::Ok | QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, const QRect& r) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(r);
  return label;
}

// The empty format hides the percentage until SetGaugeText gives the bar a text; Timer1Timer reads
// an empty format as its cue to animate.
QProgressBar* MakeGauge(QWidget* parent, const char* name, const QRect& r) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setGeometry(r);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setFormat("");
  bar->setAlignment(Qt::AlignCenter);
  return bar;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const QRect& r) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(r);
  // Without auto-default, Enter in the dialog does not click whichever button has the focus.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TForm_Convert::TForm_Convert(TTranscoder& transcoder, QWidget* parent)
    : QDialog(parent), transcoder_(transcoder) {
  setObjectName("Form_Convert");
  setWindowTitle("Converting");
  setFixedSize(353, 474);
  // Blocks input to the program's other windows for as long as the run lasts.
  setWindowModality(Qt::ApplicationModal);
  Image_preview = new TPreviewBox(this);
  Image_preview->setObjectName("Image_preview");
  Image_preview->setGeometry(37, 12, 278, 210);
  PREVIEW_CHECK = new QCheckBox("Show Preview", this);
  PREVIEW_CHECK->setObjectName("PREVIEW_CHECK");
  PREVIEW_CHECK->setGeometry(37, 226, 200, 20);
  // The caption carries the output path, often wider than the window.
  Label1 = new TElidedLabel("Current Clip [1/1]:", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(12, 254, 329, 18);
  Label2 = MakeLabel(this, "Label2", "Current Progress:", QRect(12, 278, 329, 18));
  Gauge = MakeGauge(this, "Gauge", QRect(12, 298, 329, 20));
  Label3 = MakeLabel(this, "Label3", "Total Progress:", QRect(12, 324, 329, 18));
  Main_Gauge = MakeGauge(this, "Main_Gauge", QRect(12, 344, 329, 20));
  Label4 = MakeLabel(this, "Label4", "Elapsed time:", QRect(12, 374, 90, 18));
  Label5 = MakeLabel(this, "Label5", "00:00:00", QRect(102, 374, 70, 18));
  Label8 = MakeLabel(this, "Label8", "/", QRect(172, 374, 10, 18));
  Label6 = MakeLabel(this, "Label6", "Remaining time:", QRect(184, 374, 100, 18));
  Label7 = MakeLabel(this, "Label7", "00:00:00", QRect(284, 374, 64, 18));
  Button_SP = MakeButton(this, "Button_SP", "Start", QRect(12, 420, 100, 30));
  Button_cancel = MakeButton(this, "Button_cancel", "Cancel", QRect(126, 420, 100, 30));
  Button2 = MakeButton(this, "Button2", "Background", QRect(240, 420, 100, 30));
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(Button_SP, &QPushButton::clicked, this, [this] { Button_SPClick(); });
  connect(Button_cancel, &QPushButton::clicked, this, [this] { CloseWindow(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(PREVIEW_CHECK, &QCheckBox::toggled, this, [this] { PREVIEW_CHECKClick(); });
  FormCreate();
}

void TForm_Convert::FormCreate() {
  Image_preview->FillBlack();
  PREVIEW_CHECK->setChecked(true);
  // setChecked emits toggled only when the state changes, so the handler is also called directly
  // to make sure the transcoder and the box follow the check box.
  PREVIEW_CHECKClick();
}

bool TForm_Convert::AskStop() {
  return question_ ? question_() : AskStopConverting(this);
}

void TForm_Convert::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing starts the run once; coming back from the tray does not.
  if (Button_SP->text() == "Start")
    QTimer::singleShot(0, this, [this] {
      if (isVisible() && Button_SP->text() == "Start") FormActivate();
    });
}

void TForm_Convert::FormActivate() {
  step_ = 1;
  if (host_) host_->EnableMainWindow(false);
  TOutputOptions first;
  // With no tasks, first keeps its default options for the caption.
  if (transcoder_.TaskCount() > 0) transcoder_.GetOutputOptions(0, 0, first);
  Label1->setText(
      QString::fromStdString(ClipCaption(0, transcoder_.TaskCount(), ShownFileName(first.FileName))));
  elapsed_ = 0;
  remaining_ = 0;
  Label5->setText("00:00:00");
  Label7->setText("00:00:00");
  Image_preview->FillBlack();
  // The caption is still "Start" here, so this call starts the engine.
  Button_SPClick();
  Button_cancel->setEnabled(true);
  if (PREVIEW_CHECK->isChecked()) transcoder_.SetPreviewBitmap(true);
}

void TForm_Convert::Button_SPClick() {
  const QString state = Button_SP->text();
  // An exception only stops the clock; the caption keeps whatever it was already set to.
  try {
    if (state == "Start") {
      Button_SP->setText("Pause");
      if (host_) host_->SetConversionState(1);
      // Without a host, one task is converted at a time.
      transcoder_.StartTask(host_ ? host_->ConcurrentCount() : 1);
      Button2->setEnabled(true);
      Timer1->start();
      if (host_) host_->SetPauseItem(true, "Pause");
    } else if (state == "Pause") {
      transcoder_.Pause();
      Button_SP->setText("Resume");
      Timer1->stop();
      if (host_) host_->SetPauseItem(true, "Resume");
    } else if (state == "Resume") {
      transcoder_.Resume();
      Button_SP->setText("Pause");
      Timer1->start();
      if (host_) host_->SetPauseItem(true, "Pause");
    } else if (state == "Finish") {
      Timer1->stop();
      CloseWindow();
    }
  } catch (...) {
    Timer1->stop();
  }
}

void TForm_Convert::Timer1Timer() {
  // One tick adds one second, since the times are kept in microseconds.
  elapsed_ += 1000000;
  Label5->setText(QString::fromStdString(FormatDuration(elapsed_)));
  // The estimate uses the total bar's fraction, the elapsed time and the previous estimate.
  remaining_ = RemainingTime(Main_Gauge->value(), Main_Gauge->maximum(), elapsed_, remaining_);
  Label7->setText(QString::fromStdString(RemainingText(remaining_)));
  const QString text = GaugeText(Gauge);
  // Animates only while the bar shows nothing or a text with a capital C, as the timer's own
  // "Converting" text does, so another text set on the bar stays.
  if (text.isEmpty() || text.contains('C')) {
    const QString converting = "Converting" + QString::fromStdString(AnimationDots(step_));
    SetGaugeText(Gauge, converting);
    SetGaugeText(Main_Gauge, converting);
    // The dots cycle 1, 2, 3, 4, 1.
    step_ = step_ >= 4 ? 1 : step_ + 1;
    const int next = Gauge->value() + 1;
    // The current bar creeps up and wraps: at 97 it goes to 98, at 98 the next value 99 is over
    // 98, so it restarts at 1.
    Gauge->setValue(next > 98 ? 1 : next);
  }
}

void TForm_Convert::PREVIEW_CHECKClick() {
  const bool on = PREVIEW_CHECK->isChecked();
  transcoder_.SetPreviewBitmap(on);
  Image_preview->setVisible(on);
}

void TForm_Convert::Button2Click() {
  if (host_) host_->GoToTray();
}

// In the tray or at "Finish" the window closes without asking, even while the engine runs. "Pause"
// or "Resume" means a run is under way, so the user is asked and Cancel returns false. Any other
// caption, such as "Start", closes without stopping anything. An exception always lets the window
// close.
bool TForm_Convert::CloseWindow() {
  bool close = true;
  try {
    Button2->setEnabled(false);
    const QString state = Button_SP->text();
    if ((host_ && host_->InTray()) || state == "Finish") {
      Timer1->stop();
    } else if (state == "Pause" || state == "Resume") {
      if (!AskStop()) {
        close = false;
      } else {
        if (host_) {
          // The host hears of the stop before the engine is stopped.
          host_->SetMergePass(true);
          host_->RunStopped();
        }
        transcoder_.Stop(true);
        Timer1->stop();
      }
    }
  } catch (...) {
    Timer1->stop();
    close = true;
  }
  if (!close) return false;
  // Also from the tray, where the window is hidden: finished() ends the run's wait.
  QDialog::done(QDialog::Rejected);
  FormClose();
  return true;
}

// Follows the OK path of CloseWindow, but the clock stops first and exceptions from stopping are
// swallowed so the window always closes.
void TForm_Convert::StopAndClose() {
  Button2->setEnabled(false);
  Timer1->stop();
  const QString state = Button_SP->text();
  try {
    if (state == "Pause" || state == "Resume") {
      if (host_) {
        host_->SetMergePass(true);
        host_->RunStopped();
      }
      transcoder_.Stop(true);
    }
  } catch (...) {
    // Ending goes on; the engine's owner stops it once more when it goes.
  }
  QDialog::done(QDialog::Rejected);
  FormClose();
}

// Gives the main window back and clears the merge state, whichever way the window closed.
void TForm_Convert::FormClose() {
  if (host_) {
    host_->SetConversionState(0);
    host_->EnableMainWindow(true);
    host_->DeleteMergeFiles();
    host_->SetMergePass(false);
  }
  PREVIEW_CHECK->setEnabled(true);
}

void TForm_Convert::reject() {
  CloseWindow();
}

void TForm_Convert::closeEvent(QCloseEvent* event) {
  // Ignored so Qt does not close the window itself; CloseWindow decides and closes through done.
  event->ignore();
  CloseWindow();
}

}  // namespace vm
