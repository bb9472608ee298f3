#pragma once
// TForm_Convert: the modal window of a conversion run. Showing it starts the run; it shows
// the current clip, both bars, elapsed and remaining time and the preview, and offers
// pause and resume, the tray ("Background") and stopping.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "engine/transcode/transcoder.h"
#include "service/progress/preview_box.h"

namespace vm {

// What the window asks of the main window.
class TConvertHost {
 public:
  virtual ~TConvertHost() = default;
  virtual void SetConversionState(int state) = 0;
  virtual void EnableMainWindow(bool on) = 0;
  // The main window sits in the tray (after "Background").
  virtual bool InTray() const = 0;
  virtual void SetMergePass(bool on) = 0;
  // The tray menu's "Pause" item.
  virtual void SetPauseItem(bool enabled, const QString& caption) = 0;
  virtual void GoToTray() = 0;
  // Deletes the temporary merge files and empties the merge lists.
  virtual void DeleteMergeFiles() = 0;
  // The user stopped the run (told before the engine is stopped).
  virtual void RunStopped() {}
  // How many tasks the run converts at once.
  virtual int ConcurrentCount() const { return 1; }
};

// The stop question: "Are you sure to stop converting?" (warning, OK and Cancel); true for OK.
using TStopQuestion = std::function<bool()>;
bool AskStopConverting(QWidget* parent);
inline constexpr char kStopQuestion[] =
    "Are you sure to stop converting?\nUnfinished-conversion file in some formats cannot be played properly.";

class TForm_Convert : public QDialog {
  Q_OBJECT
 public:
  TForm_Convert(TTranscoder& transcoder, QWidget* parent = nullptr);

  void SetHost(TConvertHost* host) { host_ = host; }
  // Replaces the stop question (tests answer it).
  void SetStopQuestion(TStopQuestion question) { question_ = std::move(question); }
  bool AskStop();

  // Handlers.
  void FormCreate();
  void FormActivate();
  void Button_SPClick();
  void Timer1Timer();
  void PREVIEW_CHECKClick();
  void Button2Click();
  // Closing by any way; false when the user keeps the window open.
  bool CloseWindow();
  // The program ends under the run: stops it as the stop question's OK does, without asking.
  void StopAndClose();

  std::int64_t Elapsed() const { return elapsed_; }
  // The text a bar shows ("" when none).
  static QString GaugeText(const QProgressBar* bar) { return bar->format(); }
  static void SetGaugeText(QProgressBar* bar, const QString& text) { bar->setFormat(text); }

  TPreviewBox* Image_preview = nullptr;
  QCheckBox* PREVIEW_CHECK = nullptr;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
  QProgressBar* Gauge = nullptr;
  QProgressBar* Main_Gauge = nullptr;
  QPushButton* Button_SP = nullptr;
  QPushButton* Button_cancel = nullptr;
  QPushButton* Button2 = nullptr;
  QTimer* Timer1 = nullptr;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormClose();

  TTranscoder& transcoder_;
  TConvertHost* host_ = nullptr;
  TStopQuestion question_;
  std::int64_t elapsed_ = 0;    // microseconds
  std::int64_t remaining_ = 0;  // microseconds, kept between ticks
  int step_ = 1;                // "Converting" animation, 1..4
};

}  // namespace vm
