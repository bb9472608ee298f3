/*
 * A fixed-layout modal dialog that shows one file's facts in thirteen read-only line edits under
 * File, Video and Audio headings. Each show requested by the program clears the fields, takes the
 * file from the provider when one is set, and reads it through the shared main probe with
 * ReadFileInformation. It then copies the results into the edits, and a failure rejects the dialog
 * on the next turn of the event loop. Every way of closing passes through done, which closes the
 * probe. The Open button hands the shown folder to the platform shell.
 */
#include "editors/info/info_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

#include "platform/shell.h"

namespace vm {

namespace {

// A bold section heading at the left margin, 200 by 20 pixels.
QLabel* Heading(QWidget* parent, const char* text, int y) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setGeometry(20, y, 200, 20);
  return label;
}

}  // namespace

TForm_info::TForm_info(TCustomAVProbe& mainProbe, QWidget* parent) : QDialog(parent), probe_(mainProbe) {
  setObjectName("Form_info");
  setWindowTitle("Information");
  setFixedSize(482, 550);
  setModal(true);
  Heading(this, "File", 12);
  Edit1 = Field("Edit1", "File Name:", 40);
  Edit2 = Field("Edit2", "Duration:", 67);
  Edit3 = Field("Edit3", "Bit Rate:", 95);
  // The folder edit is narrower, 108 + 285 = 393, so it ends just before the Open button at x 396.
  edit4 = Field("edit4", "Folder:", 123, 285);
  edit5 = Field("edit5", "File Size:", 151);
  edit6 = Field("edit6", "Created:", 179);
  Heading(this, "Video", 220);
  edit7 = Field("edit7", "Codec:", 248);
  edit8 = Field("edit8", "Size:", 276);
  edit9 = Field("edit9", "Frame Rate:", 304);
  Heading(this, "Audio", 344);
  edit10 = Field("edit10", "Codec:", 372);
  edit11 = Field("edit11", "Bit Rate:", 400);
  edit12 = Field("edit12", "Sample Rate:", 428);
  edit13 = Field("edit13", "Channels:", 456);

  Button_open = new QPushButton("Open", this);
  Button_open->setObjectName("Button_open");
  Button_open->setGeometry(396, 121, 66, 26);
  // The Open button sits on the Folder row, y 121 against the edit's 123.
  connect(Button_open, &QPushButton::clicked, this, [this] { Button_openClick(); });
  Button_OK = new QPushButton("OK", this);
  Button_OK->setObjectName("Button_OK");
  Button_OK->setGeometry(286, 506, 86, 28);
  Button_OK->setDefault(true);
  connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
  Button_Cancel = new QPushButton("Cancel", this);
  Button_Cancel->setObjectName("Button_Cancel");
  Button_Cancel->setGeometry(380, 506, 86, 28);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Each field is a caption at x 20, 86 wide, and a read-only edit starting at x 108. The caption
// sits 2 pixels lower so its text lines up with the 24-pixel edit.
QLineEdit* TForm_info::Field(const char* name, const char* caption, int y, int width) {
  auto* label = new QLabel(caption, this);
  label->setGeometry(20, y + 2, 86, 20);
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setGeometry(108, y, width, 24);
  return edit;
}

void TForm_info::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, for example a restore after minimising, and do
  // not reread the file.
  if (event->spontaneous()) return;
  // The reject is queued with a zero timer so the show event finishes first; the reject then
  // reaches done, which closes the probe.
  if (!FormActivate()) QTimer::singleShot(0, this, [this] { reject(); });
}

bool TForm_info::FormActivate() {
  // Lets pending events, such as painting the window just shown, run before the probe opens the
  // file.
  QCoreApplication::processEvents();
  for (QLineEdit* e :
       {Edit1, Edit2, Edit3, edit4, edit5, edit6, edit7, edit8, edit9, edit10, edit11, edit12, edit13})
    e->clear();
  // A provider's answer replaces any path given through SetSourceFile and is kept in sourceFile_.
  if (provider_) sourceFile_ = provider_();
  TFileInformation info;
  try {
    // An empty path never reaches the probe.
    if (sourceFile_.empty() || !ReadFileInformation(probe_, sourceFile_, info)) return false;
  } catch (...) {
    probe_.Close();
    return false;
  }
  const std::pair<QLineEdit*, const std::string*> fields[] = {
      {Edit1, &info.Name},        {Edit2, &info.Duration},      {Edit3, &info.BitRate},
      {edit4, &info.Folder},      {edit5, &info.Size},          {edit6, &info.Created},
      {edit7, &info.VideoCodec},  {edit8, &info.PictureSize},   {edit9, &info.FrameRate},
      {edit10, &info.AudioCodec}, {edit11, &info.AudioBitRate}, {edit12, &info.SampleRate},
      {edit13, &info.Channels}};
  for (const auto& [edit, text] : fields) {
    edit->setText(QString::fromStdString(*text));
    // The cursor at 0 keeps the start of a long text in view.
    edit->setCursorPosition(0);
  }
  return true;
}

void TForm_info::Button_openClick() {
  // edit4 holds the Folder text with its trailing '/'; an empty field opens nothing.
  if (!edit4->text().isEmpty()) Shell()->Open(edit4->text().toStdString());
}

// accept, reject and the deferred reject after a failed read all end here.
void TForm_info::done(int result) {
  // The probe is free for the conversion list again.
  probe_.Close();
  QDialog::done(result);
}

}  // namespace vm
