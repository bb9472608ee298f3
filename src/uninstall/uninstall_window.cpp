/*
 * The Qt side of the uninstaller. TMessageBoxes turns the run's questions and notices into modal
 * message boxes. TForm1 is both the window and the view the run reports to. Its constructor runs
 * Start and copies the lines into a hidden list. The first show starts a one-second timer whose
 * tick runs the whole removal inside the handler, where Pause spins local event loops so the
 * window keeps repainting, and afterwards the window closes itself.
 */
#include "uninstall/uninstall_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace vm::uninstall {

bool TMessageBoxes::Ask(const std::string& caption, const std::string& text) {
  // Any answer but Yes counts as No.
  return QMessageBox::question(nullptr, QString::fromStdString(caption), QString::fromStdString(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TMessageBoxes::Show(TMessageKind kind, const std::string& caption, const std::string& text) {
  // Plain gets no icon.
  const QMessageBox::Icon icon = kind == TMessageKind::Error      ? QMessageBox::Critical
                                 : kind == TMessageKind::Question ? QMessageBox::Question
                                                                  : QMessageBox::NoIcon;
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok);
  box.exec();
}

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  return label;
}

}  // namespace

TForm1::TForm1(TUninstallSetup setup, TUninstallMessages& messages, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      run_(std::move(setup), messages, *this) {
  setObjectName("Form1");
  setWindowTitle(kAppTitle);
  setFixedSize(496, 360);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  Label29 = MakeLabel(this, "Label29", "Uninstall Status", {24, 20, 440, 20});
  QFont bold = Label29->font();
  bold.setBold(true);
  Label29->setFont(bold);
  Label28 = MakeLabel(this, "Label28", "Please wait while Vidmoor is removed from your computer.",
                      {40, 48, 430, 20});
  Label27 = MakeLabel(this, "Label27", "Uninstall Vidmoor...", {24, 120, 440, 20});
  Label30 = MakeLabel(this, "Label30", QString::fromStdString(run_.ProgramDir()), {24, 146, 448, 20});
  // Plain text, so a list line is shown as written, never as rich text.
  Label30->setTextFormat(Qt::PlainText);
  Label30->setTextInteractionFlags(Qt::NoTextInteraction);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(24, 176, 448, 20);
  ProgressBar1->setTextVisible(false);
  Button14 = new QPushButton("Cancel", this);
  Button14->setObjectName("Button14");
  Button14->setGeometry(392, 316, 80, 26);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->hide();

  // The question and the list error appear here, before any show; main reads Started to decide
  // whether to show the window.
  started_ = run_.Start();
  for (const std::string& line : run_.Lines()) ListBox1->addItem(QString::fromStdString(line));
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Without a successful Start the timer never runs.
  if (started_ && !removing_) Timer1->start();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Half a removal helps nobody: the window stays until the list is done.
  if (removing_) {
    // Pause lets close requests through its event loop, so they are refused here until the list is
    // done.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TForm1::Timer1Timer() {
  // Stopped first so the tick fires once; removing_ also guards against a tick delivered inside
  // Pause.
  Timer1->stop();
  if (removing_) return;
  removing_ = true;
  run_.Removal();
  removing_ = false;
  // removing_ is already false, so the close that follows is accepted.
  emit Finished();
  close();
}

void TForm1::ShowFile(const std::string& line) {
  Label30->setText(QString::fromStdString(line));
}

void TForm1::SetProgressRange(int minimum, int maximum) {
  // Clamped so that a header-only list's range 1..0 becomes 1..1.
  ProgressBar1->setRange(minimum, std::max(minimum, maximum));
}

void TForm1::SetProgress(int position) {
  ProgressBar1->setValue(position);
}

void TForm1::Pause(int milliseconds) {
  QEventLoop loop;
  // The loop processes other events, such as repaints and close requests, until the single shot
  // quits it.
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace vm::uninstall
