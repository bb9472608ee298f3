/*
 * Builds the Preferences dialog in code and ties each control to a key of the setup file. Each
 * change handler writes its one key through setup_ as soon as the value changes. Each Set* puts a
 * value into its control with that control's signals blocked, then calls the handler once itself.
 * FormCreate fills the controls from the file, FormActivate keeps a copy of the live values each
 * time the program shows the dialog, and reject puts that copy back, so the old values are written
 * again. After Done is not written here but sent out by AfterDoneChanged.
 */
#include "service/preferences_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/ini_file.h"
#include "platform/dialog_folders.h"
#include "platform/shell.h"
#include "service/glim_pictures.h"

namespace vm {

namespace {

// The position in the list is the value sent by AfterDoneChanged; DefaultButtonClick's
// SetAfterDone(0) selects the first item.
const char* const kAfterDoneItems[] = {
    "No Action",        "Exit",     "Open Destination Folder", "Exit and Open Destination Folder",
    "Restart Computer", "Shut Down"};
// Radio i gets id i in the button group, so these positions are the thread-mode values written;
// index 3 is the start and default choice.
const char* const kPriorityItems[] = {"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest"};
// The combo index is what SetSnapshotFormat writes, so this order is the stored numbering;
// DefaultButtonClick selects index 0.
const char* const kSnapshotFormats[] = {"JPEG (High Quality)",
                                        "Windows Bitmap BMP",
                                        "Tagged Graphics TGA",
                                        "Tagged Image File Format TIFF",
                                        "Graphics Interchange Format GIF ",
                                        "Portable Network Graphic PNG"};
// The index is the stored Autoupdate value; index 1 is both the start choice and the default.
const char* const kUpdateIntervals[] = {"Every Day", "Every Week", "Every Month"};

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

QLineEdit* ReadOnlyEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  return edit;
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  return button;
}

TGlimButton* BrowseButton(const char* name, QWidget* parent) {
  auto* button = new TGlimButton(parent);
  button->setObjectName(name);
  // A 26×24 frame makes the strip 104×24 and fixes the button at 26×24.
  button->SetPicture(GlimStrip(TGlimSign::Browse, 26, 24));
  return button;
}

}  // namespace

TForm_Preferences::TForm_Preferences(TSetupIni setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
  setObjectName("Form_Preferences");
  setWindowTitle("Preferences");
  setFixedSize(440, 546);
  // The controls and their connections must exist before FormCreate, whose setters fill them and
  // call the handlers that write the file.
  BuildControls();
  FormCreate();
}

void TForm_Preferences::BuildControls() {
  auto* root = new QVBoxLayout(this);

  auto* afterRow = new QHBoxLayout;
  afterRow->addWidget(new QLabel("After Done:", this));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  for (const char* item : kAfterDoneItems) ComboBox1->addItem(item);
  afterRow->addWidget(ComboBox1, 1);
  root->addLayout(afterRow);

  grpPriority = new QGroupBox("Thread Priority", this);
  grpPriority->setObjectName("grpPriority");
  auto* priorityRow = new QHBoxLayout(grpPriority);
  priorityRow->setContentsMargins(6, 4, 6, 4);
  priorityRow->setSpacing(0);
  // checkedId returns −1 when no radio is checked, and grpPriorityClick writes nothing then.
  priorityButtons_ = new QButtonGroup(this);
  for (int i = 0; i < 6; ++i) {
    auto* radio = new QRadioButton(kPriorityItems[i], grpPriority);
    radio->setObjectName(QStringLiteral("grpPriority_%1").arg(i));
    priorityButtons_->addButton(radio, i);
    priorityRow->addWidget(radio);
  }
  root->addWidget(grpPriority);

  auto* snapshot = new QGroupBox("Snapshot", this);
  auto* snapGrid = new QGridLayout(snapshot);
  snapGrid->addWidget(new QLabel("Snapshot Folder:", snapshot), 0, 0);
  Edit2 = ReadOnlyEdit("Edit2", snapshot);
  snapGrid->addWidget(Edit2, 0, 1);
  GlimButton1 = BrowseButton("GlimButton1", snapshot);
  snapGrid->addWidget(GlimButton1, 0, 2);
  bsSkinButton4 = Button("bsSkinButton4", "Open", snapshot);
  snapGrid->addWidget(bsSkinButton4, 0, 3);
  snapGrid->addWidget(new QLabel("Format:", snapshot), 1, 0);
  ComboBox2 = new QComboBox(snapshot);
  ComboBox2->setObjectName("ComboBox2");
  for (const char* item : kSnapshotFormats) ComboBox2->addItem(item);
  snapGrid->addWidget(ComboBox2, 1, 1, 1, 3);
  snapGrid->addWidget(new QLabel("Statistics:", snapshot), 2, 0);
  Edit4 = ReadOnlyEdit("Edit4", snapshot);
  snapGrid->addWidget(Edit4, 2, 1);
  bsSkinButton1 = Button("bsSkinButton1", "Zero", snapshot);
  snapGrid->addWidget(bsSkinButton1, 2, 3);
  root->addWidget(snapshot);

  auto* sound = new QGroupBox("Sound", this);
  auto* soundGrid = new QGridLayout(sound);
  Sound_complete = new QCheckBox("Play sound when the conversion finished.", sound);
  Sound_complete->setObjectName("Sound_complete");
  soundGrid->addWidget(Sound_complete, 0, 0, 1, 2);
  Edit3 = ReadOnlyEdit("Edit3", sound);
  soundGrid->addWidget(Edit3, 1, 0);
  GlimButton2 = BrowseButton("GlimButton2", sound);
  soundGrid->addWidget(GlimButton2, 1, 1);
  root->addWidget(sound);

  auto* clip = new QGroupBox("Clip", this);
  auto* clipRow = new QHBoxLayout(clip);
  clipRow->addWidget(new QLabel("Mode:", clip));
  Clip_1 = new QRadioButton("Accuracy", clip);
  Clip_1->setObjectName("Clip_1");
  Clip_2 = new QRadioButton("Speed", clip);
  Clip_2->setObjectName("Clip_2");
  clipRow->addWidget(Clip_1);
  clipRow->addWidget(Clip_2);
  clipRow->addStretch(1);
  root->addWidget(clip);

  auto* atOnceRow = new QHBoxLayout;
  atOnceRow->addWidget(new QLabel("Convert at once:", this));
  AtOnce = new QSpinBox(this);
  AtOnce->setObjectName("AtOnce");
  AtOnce->setRange(1, TSetupIni::MaxConvertAtOnce());
  AtOnce->setSuffix(" files");
  atOnceRow->addWidget(AtOnce);
  atOnceRow->addStretch(1);
  root->addLayout(atOnceRow);

  auto* update = new QGroupBox("Update", this);
  auto* updateGrid = new QGridLayout(update);
  update_check = new QCheckBox("Check for updates automatically:", update);
  update_check->setObjectName("update_check");
  updateGrid->addWidget(update_check, 0, 0);
  ComboBox3 = new QComboBox(update);
  ComboBox3->setObjectName("ComboBox3");
  for (const char* item : kUpdateIntervals) ComboBox3->addItem(item);
  updateGrid->addWidget(ComboBox3, 0, 1);
  Button_now = Button("Button_now", "Update Now", update);
  updateGrid->addWidget(Button_now, 1, 1);
  root->addWidget(update);

  root->addStretch(1);
  auto* buttons = new QHBoxLayout;
  DefaultButton = Button("DefaultButton", "Default", this);
  Button_OK = Button("Button_OK", "OK", this);
  button_cancel = Button("button_cancel", "Cancel", this);
  Button_OK->setDefault(true);
  buttons->addWidget(DefaultButton);
  buttons->addStretch(1);
  buttons->addWidget(Button_OK);
  buttons->addWidget(button_cancel);
  root->addLayout(buttons);

  // Start state of the controls, before the file is read.
  Clip_2->setChecked(true);
  Sound_complete->setChecked(true);
  update_check->setChecked(true);
  ComboBox3->setCurrentIndex(1);
  priorityButtons_->button(3)->setChecked(true);

  // Connected after the start state above, so those setChecked and setCurrentIndex calls write
  // nothing to the file.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  // idToggled fires both for the radio turned off and for the one turned on; only the second call
  // writes, so a switch writes once.
  connect(priorityButtons_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) grpPriorityClick();
  });
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
  connect(Sound_complete, &QCheckBox::toggled, this, [this] { Sound_completeClick(); });
  // Only Clip_1 is watched: the two radios share a parent and are auto-exclusive, so checking
  // Clip_2 also toggles Clip_1 off.
  connect(Clip_1, &QRadioButton::toggled, this, [this] { Clip_1Click(); });
  // Every step of the spin box writes the count at once, including each value typed on the way to
  // the final one.
  connect(AtOnce, &QSpinBox::valueChanged, this, [this] { AtOnceChange(); });
  connect(update_check, &QCheckBox::toggled, this, [this] { update_checkClick(); });
  connect(ComboBox3, &QComboBox::currentIndexChanged, this, [this] { ComboBox3Change(); });
  connect(GlimButton1, &TGlimButton::clicked, this, [this] { GlimButton1Click(); });
  connect(GlimButton2, &TGlimButton::clicked, this, [this] { GlimButton2Click(); });
  connect(bsSkinButton4, &QPushButton::clicked, this, [this] { bsSkinButton4Click(); });
  connect(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
  connect(Button_now, &QPushButton::clicked, this, [this] { Button_nowClick(); });
  connect(DefaultButton, &QPushButton::clicked, this, [this] { DefaultButtonClick(); });
  // OK only accepts, since each value was already written when it changed.
  connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
  // Cancel goes through the overriding reject, as do Escape and the close button, so every way out
  // other than OK restores the saved values.
  connect(button_cancel, &QPushButton::clicked, this, &TForm_Preferences::reject);
}

void TForm_Preferences::FormCreate() {
  // Each setter also calls its handler, so reading a value writes the same key back; After Done is
  // not read from the file here.
  SetSnapshotDir(setup_.Snapshot());
  SetSoundPath(setup_.SoundFile());
  SetSnapshotCount(setup_.SnapshotCount());
  SetSnapshotFormat(setup_.SnapshotFormat());
  SetPriority(setup_.ThreadMode());
  SetSoundOn(setup_.Sound());
  SetClipAccurate(setup_.ClipMode());
  {
    // Only a user's choice goes to the file: without one the run stays as it always was.
    const QSignalBlocker block(AtOnce);
    AtOnce->setValue(setup_.ConvertAtOnce());
  }
  SetAutoUpdate(setup_.Update());
  SetUpdateEvery(setup_.Autoupdate());
}

void TForm_Preferences::FormActivate() {
  // The copy is taken each time the dialog is shown, so Cancel returns to what was on screen at
  // opening, not to the values at construction.
  tsave.AfterDone = AfterDone();
  tsave.Priority = Priority();
  tsave.SnapshotDir = SnapshotDir();
  tsave.SnapshotFormat = SnapshotFormat();
  tsave.SoundPath = SoundPath();
  tsave.SoundOn = SoundOn();
  tsave.ClipAccurate = ClipAccurate();
  tsave.ConvertAtOnce = ConvertAtOnce();
  tsave.AutoUpdate = AutoUpdate();
  tsave.UpdateEvery = UpdateEvery();
}

void TForm_Preferences::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore from minimized;
  // skipping them keeps the Cancel copy from being taken again in the middle of editing.
  if (!event->spontaneous()) FormActivate();
}

void TForm_Preferences::button_cancelClick() {
  SetAfterDone(tsave.AfterDone);
  SetPriority(tsave.Priority);
  SetSnapshotDir(tsave.SnapshotDir);
  SetSnapshotFormat(tsave.SnapshotFormat);
  SetSoundPath(tsave.SoundPath);
  SetSoundOn(tsave.SoundOn);
  SetClipAccurate(tsave.ClipAccurate);
  // Unlike the other setters, this one writes only when the count actually differs.
  SetConvertAtOnce(tsave.ConvertAtOnce);
  SetAutoUpdate(tsave.AutoUpdate);
  SetUpdateEvery(tsave.UpdateEvery);
}

void TForm_Preferences::reject() {
  button_cancelClick();
  QDialog::reject();
}

void TForm_Preferences::DefaultButtonClick() {
  // Each setter writes its key at once, so Default changes the file before OK; Cancel still
  // restores the copy from FormActivate.
  SetAfterDone(0);
  SetPriority(3);
  SetSnapshotDir(setup_.DefaultSnapshotDir());
  SetSnapshotFormat(0);
  SetSoundPath(setup_.DefaultSoundFile());
  SetSoundOn(true);
  SetClipAccurate(true);
  SetConvertAtOnce(1);
  SetAutoUpdate(true);
  SetUpdateEvery(1);
}

void TForm_Preferences::bsSkinButton1Click() {
  // The zero reaches the file through Edit4Change; Edit4 is read-only, so this button and
  // FormCreate are its only writers.
  SetSnapshotCount(0);
}

void TForm_Preferences::bsSkinButton4Click() {
  Shell()->Open(SnapshotDir());
}

void TForm_Preferences::GlimButton1Click() {
  // The dialog opens at the folder last remembered; an empty result means the user closed it
  // without choosing.
  const QString dir = QFileDialog::getExistingDirectory(this, QString(), DialogStartFolder());
  if (dir.isEmpty()) return;
  // A name the setup file cannot hold is refused with a warning and is neither remembered nor
  // shown.
  if (!IniTextAllowed(dir.toStdString())) {
    QMessageBox::warning(this, windowTitle(), kUnsavableNameText);
    return;
  }
  RememberDialogFolder(dir);
  SetSnapshotDir(dir.toStdString());
}

void TForm_Preferences::GlimButton2Click() {
  const QString file = QFileDialog::getOpenFileName(this, QString(), DialogStartFolder(),
                                                    "Wave File *.wav (*.wav);;All files (*)");
  if (file.isEmpty()) return;
  if (!IniTextAllowed(file.toStdString())) {
    QMessageBox::warning(this, windowTitle(), kUnsavableNameText);
    return;
  }
  RememberDialogFolder(file);
  SetSoundPath(file.toStdString());
}

void TForm_Preferences::Button_nowClick() {
  // With a callback set, it alone runs the check; without one the user gets a note.
  if (updateCheck_) {
    updateCheck_();
    return;
  }
  QMessageBox::information(this, windowTitle(), "The update check is not available in this version.");
}

void TForm_Preferences::SetUpdateNowEnabled(bool on) {
  Button_now->setEnabled(on);
}

bool TForm_Preferences::UpdateNowEnabled() const {
  return Button_now->isEnabled();
}

// Change behaviours: each writes its one key at once.

void TForm_Preferences::ComboBox1Change() {
  emit AfterDoneChanged(ComboBox1->currentIndex());
}

void TForm_Preferences::grpPriorityClick() {
  const int index = priorityButtons_->checkedId();
  // A negative id means no radio is checked, as after SetPriority with an index outside 0..5, and
  // nothing is written.
  if (index >= 0) setup_.SetThreadMode(index);
}

void TForm_Preferences::Edit2Change() {
  setup_.SetSnapshot(SnapshotDir());
}

void TForm_Preferences::ComboBox2Change() {
  // An index from the file outside the list selects nothing and leaves the file alone.
  if (ComboBox2->currentIndex() >= 0) setup_.SetSnapshotFormat(ComboBox2->currentIndex());
}

void TForm_Preferences::Edit4Change() {
  setup_.SetSnapshotCount(SnapshotCount());
}

void TForm_Preferences::Sound_completeClick() {
  const bool on = Sound_complete->isChecked();
  // The sound file controls follow the check box; disabling GlimButton2 also resets its fade
  // through its changeEvent.
  Edit3->setEnabled(on);
  GlimButton2->setEnabled(on);
  setup_.SetSound(on);
}

void TForm_Preferences::Edit3Change() {
  setup_.SetSoundFile(SoundPath());
}

void TForm_Preferences::Clip_1Click() {
  setup_.SetClipMode(Clip_1->isChecked());
}

void TForm_Preferences::update_checkClick() {
  // The interval combo is usable only while the automatic check is on.
  ComboBox3->setEnabled(update_check->isChecked());
  setup_.SetUpdate(update_check->isChecked());
}

void TForm_Preferences::ComboBox3Change() {
  if (ComboBox3->currentIndex() >= 0) setup_.SetAutoupdate(ComboBox3->currentIndex());
}

// Live values.

int TForm_Preferences::AfterDone() const {
  return ComboBox1->currentIndex();
}

void TForm_Preferences::SetAfterDone(int index) {
  {
    // Signals are blocked so the handler runs exactly once, through the call below, even when the
    // index does not change.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->setCurrentIndex(index);
  }
  ComboBox1Change();
}

int TForm_Preferences::ConvertAtOnce() const {
  return AtOnce->value();
}

void TForm_Preferences::SetConvertAtOnce(int count) {
  // setValue with an equal value emits no valueChanged, so an unchanged count writes nothing and
  // the file keeps having no key for it.
  if (AtOnce->value() == count) return;
  AtOnce->setValue(count);  // clamped to the range; writes through AtOnceChange
}

void TForm_Preferences::AtOnceChange() {
  setup_.SetConvertAtOnce(AtOnce->value());
}

int TForm_Preferences::Priority() const {
  return priorityButtons_->checkedId();
}

void TForm_Preferences::SetPriority(int index) {
  {
    const QSignalBlocker block(priorityButtons_);
    // button() returns null for an index outside 0..5. Then every radio is unchecked, which an
    // exclusive group will not allow, so exclusivity is dropped for the loop.
    if (QAbstractButton* button = priorityButtons_->button(index)) {
      button->setChecked(true);
    } else {
      priorityButtons_->setExclusive(false);
      for (QAbstractButton* b : priorityButtons_->buttons()) b->setChecked(false);
      priorityButtons_->setExclusive(true);
    }
  }
  grpPriorityClick();
}

std::string TForm_Preferences::SnapshotDir() const {
  return Edit2->text().toStdString();
}

void TForm_Preferences::SetSnapshotDir(const std::string& dir) {
  Edit2->setText(Q(dir));
  Edit2Change();
}

int TForm_Preferences::SnapshotFormat() const {
  return ComboBox2->currentIndex();
}

void TForm_Preferences::SetSnapshotFormat(int index) {
  {
    const QSignalBlocker block(ComboBox2);
    ComboBox2->setCurrentIndex(index);
  }
  ComboBox2Change();
}

int TForm_Preferences::SnapshotCount() const {
  // toInt gives 0 for empty or non-numeric text.
  return Edit4->text().toInt();
}

void TForm_Preferences::SetSnapshotCount(int count) {
  // The count is written straight through Edit4Change; the read-only edit cannot be typed into.
  Edit4->setText(QString::number(count));
  Edit4Change();
}

bool TForm_Preferences::SoundOn() const {
  return Sound_complete->isChecked();
}

void TForm_Preferences::SetSoundOn(bool on) {
  {
    const QSignalBlocker block(Sound_complete);
    Sound_complete->setChecked(on);
  }
  Sound_completeClick();
}

std::string TForm_Preferences::SoundPath() const {
  return Edit3->text().toStdString();
}

void TForm_Preferences::SetSoundPath(const std::string& file) {
  Edit3->setText(Q(file));
  Edit3Change();
}

bool TForm_Preferences::ClipAccurate() const {
  return Clip_1->isChecked();
}

void TForm_Preferences::SetClipAccurate(bool accurate) {
  {
    // Both radios are blocked because checking either one toggles Clip_1, and the handler must run
    // once, after the block.
    const QSignalBlocker block1(Clip_1);
    const QSignalBlocker block2(Clip_2);
    (accurate ? Clip_1 : Clip_2)->setChecked(true);
  }
  Clip_1Click();
}

bool TForm_Preferences::AutoUpdate() const {
  return update_check->isChecked();
}

void TForm_Preferences::SetAutoUpdate(bool on) {
  {
    const QSignalBlocker block(update_check);
    update_check->setChecked(on);
  }
  update_checkClick();
}

int TForm_Preferences::UpdateEvery() const {
  // The index is −1 when the file held a value outside the list; ComboBox3Change then writes
  // nothing.
  return ComboBox3->currentIndex();
}

void TForm_Preferences::SetUpdateEvery(int index) {
  {
    const QSignalBlocker block(ComboBox3);
    ComboBox3->setCurrentIndex(index);
  }
  ComboBox3Change();
}

}  // namespace vm
