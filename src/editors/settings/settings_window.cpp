/*
 * The profile settings window shows and edits the output settings of one list entry. On each
 * showing it asks the host for the entry, keeps a copy of its settings and lets the host fill the
 * setting boxes. Each box then writes its change straight into the entry, either directly or
 * through the host's change rule. Cancel writes the copy back and refills the boxes, "Default"
 * reapplies the entry's profile, and "Save as" asks for a name in a loop before the host saves the
 * profile. Every handler checks entry_, so once the window is closed nothing writes to any entry.
 */
#include "editors/settings/settings_window.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <regex>

#include "common/text_format.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/audio_track_choice.h"
#include "core/catalogue/user_profile_writer.h"
#include "core/jobs/size_target.h"
#include "editors/settings/save_profile_window.h"

namespace vm {

namespace {

// The name first offered for a saved profile: the profile's own, its frame size "(1280x720)"
// made the size the entry now has.
std::string SaveAsName(const TTree& entry) {
  // An optional space followed by a bracketed "WxH". For example, "MP4 (1280x720)" on a 640x360
  // entry becomes "MP4 (640x360)".
  static const std::regex kSize(R"( ?\(\d+x\d+\))");
  // An entry with no known size gets an empty replacement, so the bracketed size is removed: "MP4
  // (1280x720)" becomes "MP4".
  const std::string size =
      entry.Width > 0 && entry.Height > 0 ? Format(" (%dx%d)", entry.Width, entry.Height) : std::string();
  return std::regex_replace(entry.ProfileName, kSize, size);
}

}  // namespace

namespace {

// The bottom row of buttons all share y 344 and a size of 86x28; only x differs.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, int x) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(x, 344, 86, 28);
  return button;
}

}  // namespace

TForm_seting::TForm_seting(TProfileSettingsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName("Form_seting");
  setWindowTitle("Profile settings");
  setFixedSize(482, 386);
  setModal(true);
  auto* video = new QGroupBox("Video", this);
  // The audio side is wider: its items ("Keep original volume") are the longest.
  video->setGeometry(10, 8, 196, 270);
  auto* audio = new QGroupBox("Audio", this);
  audio->setGeometry(216, 8, 256, 270);
  Video_size1 = Row(video, "Video_size1", "Resolution:", 0);
  video_quality1 = Row(video, "video_quality1", "Bit Rate:", 1);
  Video_Encoder = Row(video, "Video_Encoder", "Encoder:", 2);
  Video_FrameRate = Row(video, "Video_FrameRate", "Frame Rate:", 3);
  AspectRatio = Row(video, "AspectRatio", "Aspect Ratio:", 4);
  AspectRatio->addItems({kAutoAspectText, "4:3", "16:9", "37:20", "47:20"});
  // Norm's label and box are created hidden. Its row 5 space holds the two check boxes below.
  Norm = Row(video, "Norm", "Norm:", 5, false);
  // In the hidden Norm row, below "Keep subtitles".
  KeepHdr = new QCheckBox("Keep HDR", video);
  KeepHdr->setObjectName("KeepHdr");
  // Row 5 would start at 26 + 5 * 40 = 226. "Keep subtitles" sits at 222 and this box at 244, just
  // below it.
  KeepHdr->setGeometry(10, 44 + 5 * 40, video->width() - 20, 22);
  KeepHdr->setToolTip("HDR sources stay 10-bit HDR instead of being made SDR");
  // This writes straight into the entry without the host's change rule. The box is only shown for
  // encoders that pass CanKeepHdr.
  connect(KeepHdr, &QCheckBox::toggled, this, [this](bool on) {
    if (entry_) entry_->KeepHdr = on;
  });
  // Changing the encoder, by hand or by the host's filling, re-checks whether this box is shown.
  connect(Video_Encoder, &QComboBox::currentTextChanged, this, [this] { ShowKeepHdr(); });
  audio_quality1 = Row(audio, "audio_quality1", "Bit Rate:", 0);
  Audio_SampleRate = Row(audio, "Audio_SampleRate", "Sample Rate:", 1);
  Channels = Row(audio, "Channels", "Channels:", 2);
  Audio_Encoder = Row(audio, "Audio_Encoder", "Encoder:", 3);
  Audio_Volume = Row(audio, "Audio_Volume", "Volume:", 4);
  Audio_Volume->addItems({kKeepVolumeText, "255", "225", "200", "180", "150", "100", "50", "0"});
  Audio_Track = Row(audio, "Audio_Track", "Track:", 5);
  // The box index maps through trackValues_, which holds one value per item. An index of -1 from
  // an empty box, or one past the values, is ignored.
  connect(Audio_Track, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!entry_ || index < 0 || index >= static_cast<int>(trackValues_.size())) return;
    entry_->AudioTrack = trackValues_[static_cast<std::size_t>(index)];
    host_.SettingsChanged(Audio_Track);
  });
  // In the hidden norm row's place, above "Keep HDR".
  Subtitles_Keep = new QCheckBox("Keep subtitles", video);
  Subtitles_Keep->setObjectName("Subtitles_Keep");
  Subtitles_Keep->setGeometry(10, 22 + 5 * 40, video->width() - 20, 22);
  connect(Subtitles_Keep, &QCheckBox::toggled, this, [this](bool on) {
    // The entry keeps the opposite sense: checked "Keep subtitles" means SubtitlesOff is false.
    if (entry_) entry_->SubtitlesOff = !on;
  });

  // Below both groups: it concerns pictures and sound alike. Partly checked: sound only.
  Copy_Fitting = new QCheckBox("Copy streams that already fit", this);
  Copy_Fitting->setObjectName("Copy_Fitting");
  Copy_Fitting->setGeometry(12, 284, 460, 22);
  Copy_Fitting->setTristate(true);
  Copy_Fitting->setToolTip(
      "A source stream that already is what this profile makes is copied instead of converted: "
      "checked for video and audio, partly checked for audio only");
  connect(Copy_Fitting, &QCheckBox::stateChanged, this, [this](int state) {
    if (!entry_) return;
    // Checked sets both copy flags, partly checked sets only audio, and unchecked clears both.
    entry_->CopyStreams = state == Qt::Checked            ? kCopyAudio | kCopyVideo
                          : state == Qt::PartiallyChecked ? kCopyAudio
                                                          : 0;
  });
  // Below both groups: the output's size limit, and why a run would refuse it.
  auto* targetLabel = new QLabel("Target Size:", this);
  targetLabel->setGeometry(20, 311, 80, 20);
  Target_Size1 = new TTargetSizeBox(this, "Target_Size1");
  Target_Size1->setGeometry(102, 308, 104, 26);
  targetLabel->setBuddy(Target_Size1);
  Target_Problem = new QLabel(this);
  Target_Problem->setObjectName("Target_Problem");
  Target_Problem->setGeometry(216, 304, 256, 34);
  Target_Problem->setWordWrap(true);
  Target_Problem->setStyleSheet("color: #b00000;");
  // A new target changes what the host derives from it. So after the change rule the boxes are
  // refilled from the entry, and the target and its refusal text are shown again.
  Target_Size1->Changed = [this](double megabytes) {
    if (!entry_) return;
    entry_->TargetSize = megabytes;
    host_.SettingsChanged(Target_Size1);
    host_.FillEntrySettings(*entry_);
    ShowTargetSize();
  };

  bsSkinButton3 = Button(this, "bsSkinButton3", "Save as", 10);
  bsSkinButton1 = Button(this, "bsSkinButton1", "Default", 102);
  Button_OK = Button(this, "Button_OK", "OK", 294);
  Button_OK->setDefault(true);
  bsSkinButton2 = Button(this, "bsSkinButton2", "Cancel", 386);
  connect(bsSkinButton3, &QPushButton::clicked, this, [this] { bsSkinButton3Click(); });
  connect(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
  connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(bsSkinButton2, &QPushButton::clicked, this, [this] { reject(); });

  // Without a save window the answer is always Rejected, so "Save as" stops at once.
  ExecSavePro = [this] { return savePro_ ? savePro_->exec() : static_cast<int>(QDialog::Rejected); };
  Warn = [this](const std::string& text) {
    QMessageBox::warning(this, "Vidmoor", QString::fromStdString(text), QMessageBox::Ok);
  };
}

QComboBox* TForm_seting::Row(QWidget* group, const char* name, const char* caption, int row, bool shown) {
  // Rows are 40 pixels apart from y 26: row 3 lands at 146 and its label at 149.
  const int y = 26 + row * 40;
  auto* label = new QLabel(caption, group);
  label->setGeometry(10, y + 3, 80, 20);
  auto* box = new QComboBox(group);
  box->setObjectName(name);
  // Each box fills its group less 100 pixels: 96 wide in the video group (196) and 156 in the
  // audio group (256).
  box->setGeometry(92, y, group->width() - 100, 26);
  label->setBuddy(box);
  label->setVisible(shown);
  box->setVisible(shown);
  return box;
}

void TForm_seting::ShowSubtitleChoice() {
  // The signals are blocked so that showing the choice does not run the toggled handler, which
  // would write it back into the entry.
  const QSignalBlocker quiet(Subtitles_Keep);
  Subtitles_Keep->setChecked(entry_ && !entry_->SubtitlesOff);
}

void TForm_seting::ShowCopyChoice() {
  const QSignalBlocker quiet(Copy_Fitting);
  const int copy = entry_ ? entry_->CopyStreams : 0;
  // Any video copy flag shows as checked, whatever the audio flag is. Only the audio flag shows as
  // partly checked.
  Copy_Fitting->setCheckState((copy & kCopyVideo)   ? Qt::Checked
                              : (copy & kCopyAudio) ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
}

void TForm_seting::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show that the window system raised, such as a restore, is not a new activation, so the copy
  // for Cancel is not taken again.
  if (event->spontaneous()) return;
  // The close is queued so that it happens after the show has finished. QDialog::reject is called
  // directly, which skips this class's restore; entry_ is null here in any case.
  if (!FormActivate()) QTimer::singleShot(0, this, [this] { QDialog::reject(); });
}

bool TForm_seting::FormActivate() {
  entry_ = host_.SettingsEntry();
  if (!entry_ || !host_.Catalogue().IsValidIndex(entry_->ProfileIndex)) {
    entry_ = nullptr;
    return false;
  }
  // The copy is taken before any filling, so Cancel returns to the settings the entry had before
  // the window opened.
  copy_ = TSettingsCopy::Take(*entry_);
  host_.FillEntrySettings(*entry_);
  ShowKeepHdr();
  FillAudioTracks(*entry_);
  ShowSubtitleChoice();
  ShowCopyChoice();
  ShowTargetSize();
  // A profile made from a user profile is not saved again.
  bsSkinButton3->setEnabled(entry_->ProfileIndex <= host_.Catalogue().LastBuiltinProfile());
  return true;
}

void TForm_seting::FillLists(TTree& entry, bool resetAspectAndVolume) {
  host_.FillEntrySettings(entry);
  FillAudioTracks(entry);
  if (resetAspectAndVolume) {
    // The two resets are silent. The single SettingsChanged below then makes the entry take every
    // list's value together.
    const QSignalBlocker quietAspect(AspectRatio);
    const QSignalBlocker quietVolume(Audio_Volume);
    AspectRatio->setCurrentIndex(AspectRatio->findText(kAutoAspectText));
    Audio_Volume->setCurrentIndex(Audio_Volume->findText(kKeepVolumeText));
  }
  // Once for all lists: the entry takes their values as they stand now.
  host_.SettingsChanged(AspectRatio);
  ShowKeepHdr();
}

void TForm_seting::ShowTargetSize() {
  // Without an entry, the box shows 0 (no target) and the problem text is empty.
  Target_Size1->Show(entry_ ? entry_->TargetSize : 0);
  Target_Problem->setText(entry_ ? QString::fromStdString(TargetSizeProblem(*entry_)) : QString());
}

void TForm_seting::ShowKeepHdr() {
  const QSignalBlocker quiet(KeepHdr);
  KeepHdr->setChecked(entry_ && entry_->KeepHdr);
  // The encoder is compared by its lower-case text.
  KeepHdr->setVisible(CanKeepHdr(Video_Encoder->currentText().toLower().toStdString()));
}

void TForm_seting::FillAudioTracks(const TTree& entry) {
  const TAudioTrackChoices choices = AudioTrackChoices(entry);
  // The signals are blocked so that clearing and refilling do not run the index handler, which
  // would overwrite the entry's AudioTrack.
  const QSignalBlocker quiet(Audio_Track);
  Audio_Track->clear();
  for (const std::string& item : choices.Items) Audio_Track->addItem(QString::fromStdString(item));
  Audio_Track->setCurrentIndex(choices.Selected);
  // The box is enabled only when there are more than two values to choose from.
  Audio_Track->setEnabled(choices.Values.size() > 2);
  // Set after the items so that it stays index-for-index with them; the track handler relies on
  // that.
  trackValues_ = choices.Values;
}

void TForm_seting::bsSkinButton1Click() {
  TTree* entry = entry_;
  if (!entry || !host_.Catalogue().IsValidIndex(entry->ProfileIndex)) return;
  const TFormat& base = host_.Catalogue().FormatList()[static_cast<std::size_t>(entry->ProfileIndex)];
  // The profile's own format is applied again. Subtitles are turned back on, and aspect and volume
  // go back to "Auto" and the original volume.
  ApplyProfileToEntry(*entry, base, entry->ProfileIndex);
  entry->SubtitlesOff = false;
  FillLists(*entry, true);
  ShowSubtitleChoice();
  ShowCopyChoice();
}

void TForm_seting::reject() {
  if (TTree* entry = entry_) {
    copy_.RestoreInto(*entry);
    // The refill does not reset aspect and volume, so the restored values show and the change rule
    // applies them to the entry again.
    FillLists(*entry, false);
    ShowSubtitleChoice();
    ShowCopyChoice();
    // Restoring may bring back a built-in profile, so "Save as" becomes available again.
    bsSkinButton3->setEnabled(entry->ProfileIndex <= host_.Catalogue().LastBuiltinProfile());
  }
  QDialog::reject();
}

void TForm_seting::done(int result) {
  QDialog::done(result);
  // Cleared after the base has closed the window. Any box signal from now on finds no entry and
  // changes nothing.
  entry_ = nullptr;  // the next showing takes the selection again
}

void TForm_seting::bsSkinButton3Click() {
  TTree* entry = entry_;
  if (!entry || !savePro_) return;
  savePro_->Edit1->setText(QString::fromStdString(SaveAsName(*entry)));
  std::string name;
  // Loops until the name is accepted and passes ProfileNameProblem, or the dialog is cancelled. A
  // rejected name stays in the field for the next try.
  while (true) {
    if (ExecSavePro() != QDialog::Accepted) return;
    name = Trim(savePro_->Edit1->text().toStdString());
    const std::string problem = ProfileNameProblem(name, host_.Catalogue());
    if (problem.empty()) break;
    Warn(problem);  // and the name is asked for again
  }
  std::string error;
  // A failure leaves the entry unchanged, so "Save as" stays enabled.
  if (host_.SaveProfile(*entry, name, error) < 0) {
    Warn(error);
    return;
  }
  // After a save the entry has a user profile, and FormActivate would disable the button for such
  // a profile.
  bsSkinButton3->setEnabled(false);
}

}  // namespace vm
