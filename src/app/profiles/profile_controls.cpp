/*
 * Keeps the profile bar, the profile menu and the quick-setting boxes in step with the conversion
 * list's entries. The Attach calls wire the bar, the menu and the boxes after construction; any of
 * them may be missing, and the handlers skip missing boxes. A menu click goes through
 * ChooseProfile, then shows the entry's settings and repaints the bar. ShowEntrySettings fills the
 * boxes from the entry's profile and values, and a box change flows back through Video_sizeChange
 * into ApplyQuickSettingChange. workspace_.ListBusy is raised while a profile is applied, so box
 * changes fired by the refilling do not write back into the entries.
 */
#include "app/profiles/profile_controls.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>

#include "common/ini_file.h"
#include "core/catalogue/apply_profile.h"
#include "core/catalogue/estimated_size.h"
#include "core/catalogue/item_texts.h"
#include "core/catalogue/recent_profiles.h"
#include "core/jobs/encoder_choices.h"

namespace vm {

namespace {

// Refills the box and selects the index IndexOfItem gives for selected. Clearing and adding fire
// currentTextChanged; Video_sizeChange ignores these while ListBusy is set.
void Fill(QComboBox* box, const std::vector<std::string>& items, const std::string& selected) {
  if (!box) return;
  box->clear();
  for (const std::string& item : items) box->addItem(QString::fromStdString(item));
  // A text that is not among the items selects nothing.
  box->setCurrentIndex(IndexOfItem(items, selected));
}

// Copies the items and the selection of one box into its twin of the settings window.
void CopyBox(const QComboBox* from, QComboBox* to) {
  if (!from || !to) return;
  to->clear();
  for (int i = 0; i < from->count(); ++i) to->addItem(from->itemText(i));
  to->setCurrentIndex(from->currentIndex());
}

// Index -1 leaves no current item, so the box's text reads empty.
void Empty(QComboBox* box) {
  if (!box) return;
  box->clear();
  box->setCurrentIndex(-1);
}

// A missing box gives nullopt, which ApplyQuickSettingChange reads as leaving the field alone. A
// box with no selection gives an empty string instead.
std::optional<std::string> TextOf(const QComboBox* box) {
  if (!box) return std::nullopt;
  return box->currentText().toStdString();
}

}  // namespace

// Copies the catalogue's last built-in profile into the workspace and registers itself as the
// list's settings host. A request from the list to change the profile pops the menu over the bar.
TProfileControls::TProfileControls(TWorkspaceState& workspace, TProfileCatalogue& catalogue,
                                   TConversionList& list, const TSetupIni& setup, std::string pictures,
                                   QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      catalogue_(catalogue),
      list_(list),
      setup_(setup),
      pictures_(std::move(pictures)) {
  workspace_.LastBuiltinProfile = catalogue_.LastBuiltinProfile();
  list_.SetSettingsHost(this);
  connect(&list_, &TConversionList::ChangeProfileRequested, this, [this] { AddProfile1Click(); });
}

// strip_ holds the bar's states stacked in rows 21 pixels high; PaintBar picks the row by state.
void TProfileControls::AttachBar(TGlimImage* profile_bar, QPixmap strip) {
  bar_ = profile_bar;
  strip_ = std::move(strip);
  // With no bar the strip is still kept, but no mouse handlers are connected.
  if (!bar_) return;
  connect(bar_, &TGlimImage::MouseEnter, this, [this] { profile_barMouseEnter(); });
  connect(bar_, &TGlimImage::MouseLeave, this, [this] { profile_barMouseLeave(); });
  connect(bar_, &TGlimImage::MouseDown, this,
          [this](QObject*, Qt::MouseButton b) { profile_barMouseDown(b); });
  connect(bar_, &TGlimImage::MouseUp, this, [this](QObject*, Qt::MouseButton b) { profile_barMouseUp(b); });
}

void TProfileControls::AttachMenu(QMenu* PROMenu) {
  // Replaces any earlier menu. Its clicks reach PROMENUClick with the profile index, the caption,
  // the group and the menu position.
  menu_ = std::make_unique<TProfileMenu>(PROMenu, catalogue_, setup_, pictures_);
  connect(menu_.get(), &TProfileMenu::ProfileClicked, this,
          [this](int index, const QString& caption, const QString& group, int menuIndex) {
            PROMENUClick(index, caption, group, menuIndex);
          });
}

void TProfileControls::AttachBoxes(const TQuickSettingBoxes& boxes) {
  boxes_ = boxes;
  for (QComboBox* box : {boxes_.Video_size, boxes_.video_quality, boxes_.audio_quality}) {
    if (!box) continue;
    // The user may type a value as well as pick one.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
  }
  for (QComboBox* box : {boxes_.Video_size, boxes_.video_quality, boxes_.audio_quality, boxes_.Video_size1,
                         boxes_.video_quality1, boxes_.Video_FrameRate, boxes_.Video_Encoder,
                         boxes_.audio_quality1, boxes_.Audio_SampleRate, boxes_.Channels,
                         boxes_.Audio_Encoder, boxes_.AspectRatio, boxes_.Norm, boxes_.Audio_Volume}) {
    if (!box) continue;
    // Attached again when the profile settings window joins: one handler per box.
    disconnect(box, &QComboBox::currentTextChanged, this, nullptr);
    // currentTextChanged covers picked items, typed texts and values set from code alike.
    connect(box, &QComboBox::currentTextChanged, this, [this, box] { Video_sizeChange(box); });
  }
  if (boxes_.Target_Size)
    boxes_.Target_Size->Changed = [this](double megabytes) { Target_SizeChange(megabytes); };
}

void TProfileControls::SetSettingsTargets(QList<QObject*> targets) {
  settingsTargets_ = std::move(targets);
}

// Each target is enabled or disabled if it is a widget or an action; other objects are skipped.
void TProfileControls::EnableSettings(bool on) {
  for (QObject* o : settingsTargets_) {
    if (auto* w = qobject_cast<QWidget*>(o))
      w->setEnabled(on);
    else if (auto* a = qobject_cast<QAction*>(o))
      a->setEnabled(on);
  }
}

// Rebuilds the menu and reads the default from the setup file. Only a valid default index updates
// the bar's category and name; otherwise the earlier ones stay.
void TProfileControls::ShowDefaultProfile() {
  if (menu_) menu_->Build();
  workspace_.DefaultProfile = ReadDefaultProfile(TIniFile(setup_.FileName()), catalogue_);
  if (catalogue_.IsValidIndex(workspace_.DefaultProfile)) {
    const TFormat& p = catalogue_.FormatList()[static_cast<std::size_t>(workspace_.DefaultProfile)];
    workspace_.CurrentCategory = p.categoryid;
    workspace_.CurrentProfileName = p.Name;
  }
  PaintBar(BarNormal);
}

// Paints a 488 by 21 picture: a solid background, then the strip row at y = state * 21 (a state of
// value 2 reads from y 42), the profile name in a 440-wide box from x 25, and the category picture
// at (5, 2). barPicture_ keeps the result even with no bar attached.
void TProfileControls::PaintBar(TBarState state) {
  QPixmap picture(488, 21);
  picture.fill(QColor(58, 78, 140));
  QPainter p(&picture);
  if (!strip_.isNull()) p.drawPixmap(QPoint(0, 0), strip_, QRect(0, static_cast<int>(state) * 21, 488, 21));
  QFont font(kMenuFont);
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(QColor(248, 248, 248));
  p.drawText(QRect(25, 3, 440, 18), Qt::AlignLeft | Qt::AlignTop,
             QString::fromStdString(workspace_.CurrentProfileName));
  if (menu_) p.drawPixmap(5, 2, menu_->CategoryPicture(workspace_.CurrentCategory));
  p.end();
  barPicture_ = picture;
  if (bar_) bar_->setPixmap(picture);
}

void TProfileControls::profile_barMouseEnter() {
  PaintBar(BarHover);
}

void TProfileControls::profile_barMouseLeave() {
  PaintBar(BarNormal);
}

// Only the left button presses the bar. Auto-open is switched on before the menu pops 200 pixels
// right of the bar's left edge.
void TProfileControls::profile_barMouseDown(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  PaintBar(BarPressed);
  if (menu_) menu_->SetAutoOpen(true);
  Popup(PopupPoint(bar_, 200));
}

void TProfileControls::profile_barMouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) PaintBar(BarNormal);
}

void TProfileControls::Button_profileClick(QWidget* button) {
  Popup(PopupPoint(button, 0));
}

void TProfileControls::AddProfile1Click() {
  Popup(PopupPoint(bar_, 200));
}

// Example: a menu 300 high and an anchor at global y 100 on an area whose top is 0. Since 100 -
// 300 < 0, the menu goes below, at 100 plus the anchor's height.
QPoint TProfileControls::PopupPoint(const QWidget* anchor, int dx) const {
  const QSize size = menu_ && menu_->Menu() ? menu_->Menu()->sizeHint() : QSize(0, 0);
  QPoint p = anchor ? anchor->mapToGlobal(QPoint(dx, 0)) : QPoint(dx, 0);
  const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
  if (!screen) return p;
  const QRect area = screen->availableGeometry();
  // Right above the anchor, or right under it when the screen has no room above.
  if (p.y() - size.height() >= area.top())
    p.ry() -= size.height();
  else
    p.ry() += anchor ? anchor->height() : 0;
  // The clamps keep the menu inside the available area. max keeps the upper bound from falling
  // under the lower one when the menu is larger than the area, as std::clamp requires.
  p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
  p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  return p;
}

void TProfileControls::Popup(const QPoint& screenPoint) {
  // MenuPopup is emitted with the same point before the menu shows.
  emit MenuPopup(screenPoint);
  if (menu_) menu_->Menu()->popup(screenPoint);
}

void TProfileControls::ApplyProfile(int index) {
  workspace_.ListBusy = true;  // the caller clears it
  const std::vector<TTree*> entries = list_.ProfileTargets();
  // An empty selection or an invalid index returns here with ListBusy still set.
  if (entries.empty() || !catalogue_.IsValidIndex(index)) return;
  const TFormat& profile = catalogue_.FormatList()[static_cast<std::size_t>(index)];
  int applied = 0;
  for (TTree* entry : entries) {
    // Entries the profile does not suit keep their own profile and settings.
    if (!ProfileSuitsEntry(*entry, profile)) continue;
    ApplyProfileToEntry(*entry, profile, index);
    ShowEntrySettings(*entry);
    ++applied;
  }
  list_.Repaint();
  // "Advanced" edits the entry's profile, so it needs one.
  EnableSettings(applied > 0 || entries.front()->ProfileIndex != -1);
}

void TProfileControls::PROMENUClick(int index, const QString& caption, const QString& groupName,
                                    int menuIndex) {
  // Unlike ApplyProfile, this clears ListBusy itself on both of its paths.
  workspace_.ListBusy = true;
  const std::vector<TTree*> entries = list_.ProfileTargets();
  if (entries.empty() || !catalogue_.IsValidIndex(index)) {
    workspace_.ListBusy = false;
    return;
  }
  // The setup file is opened here but written by ChooseProfile only when an entry took the
  // profile.
  TIniFile setup(setup_.FileName());
  const TProfileChoice choice = ChooseProfile(entries, catalogue_, setup, workspace_.DefaultProfile, index,
                                              groupName.toStdString(), menuIndex);
  if (choice.Applied > 0) {
    // Only entries that now carry this index show their settings.
    for (TTree* entry : entries)
      if (entry->ProfileIndex == index) ShowEntrySettings(*entry);
    workspace_.CurrentCategory = catalogue_.FormatList()[static_cast<std::size_t>(index)].categoryid;
    // The bar takes the clicked caption with its '&' marks removed.
    workspace_.CurrentProfileName = QString(caption).remove('&').toStdString();
    PaintBar(BarNormal);
    // Pending events run here, so the repainted bar can appear before the rest of the work.
    QCoreApplication::processEvents();
  }
  // The recent list is rebuilt only when the default moved.
  if (choice.DefaultChanged && menu_) menu_->RebuildRecent();
  list_.Repaint();
  workspace_.ListBusy = false;
  // The settings follow the first target's profile, whether or not this click applied to it.
  EnableSettings(entries.front()->ProfileIndex != -1);
}

void TProfileControls::ShowEntrySettings(TTree& entry) {
  // "Advanced" follows the selection: an emptied selection switched it off.
  EnableSettings(catalogue_.IsValidIndex(entry.ProfileIndex));
  if (!catalogue_.IsValidIndex(entry.ProfileIndex)) return;
  TFormat& p = catalogue_.FormatList()[static_cast<std::size_t>(entry.ProfileIndex)];
  // The bar names the profile of the entry the boxes show.
  if (workspace_.CurrentProfileName != p.Name || workspace_.CurrentCategory != p.categoryid) {
    workspace_.CurrentCategory = p.categoryid;
    workspace_.CurrentProfileName = p.Name;
    PaintBar(BarNormal);
  }
  // Only the settings window has encoder boxes.
  const TEncoderChoices encoders =
      boxes_.Video_Encoder || boxes_.Audio_Encoder
          ? EncoderChoices(p, EncoderText(entry.VideoEncoder), EncoderText(entry.AudioEncoder))
          : TEncoderChoices();
  // An audio-only profile empties every video box instead.
  if (p.HasVideo()) {
    Fill(boxes_.Video_size, SplitList(p.SizeList), FrameSizeText(entry.Width, entry.Height));
    CopyBox(boxes_.Video_size, boxes_.Video_size1);
    Fill(boxes_.video_quality, SplitList(p.VideoBitrateList), VideoBitrateText(entry.VideoBitrate));
    CopyBox(boxes_.video_quality, boxes_.video_quality1);
    Fill(boxes_.Video_FrameRate, SplitList(p.FrameRateList), FrameRateText(entry.FrameRate));
    // An empty encoder list or an empty entry encoder is written as "Default", changing the
    // catalogue's profile and the entry themselves.
    if (p.VideoEnclist.empty()) p.VideoEnclist = "Default";
    if (entry.VideoEncoder.empty()) entry.VideoEncoder = "Default";
    Fill(boxes_.Video_Encoder, encoders.Video, entry.VideoEncoder);
  } else {
    for (QComboBox* box : {boxes_.Video_size, boxes_.video_quality, boxes_.Video_size1, boxes_.video_quality1,
                           boxes_.Video_FrameRate, boxes_.Video_Encoder})
      Empty(box);
  }
  Fill(boxes_.audio_quality, SplitList(p.AudioBitrateList), AudioBitrateText(entry.AudioBitrate));
  CopyBox(boxes_.audio_quality, boxes_.audio_quality1);
  Fill(boxes_.Audio_SampleRate, SplitList(p.SampleRateList), SampleRateText(entry.SampleRate));
  Fill(boxes_.Channels, SplitList(p.ChannelsList), ChannelsText(entry.Channels));
  if (p.AudioEnclist.empty()) p.AudioEnclist = "Default";
  if (entry.AudioEncoder.empty()) entry.AudioEncoder = "Default";
  Fill(boxes_.Audio_Encoder, encoders.Audio, entry.AudioEncoder);
  // The change rule reads these two for whichever entry changes, so they must show this
  // entry's choice, not the one of the entry shown before.
  if (boxes_.AspectRatio)
    boxes_.AspectRatio->setCurrentIndex(boxes_.AspectRatio->findText(
        QString::fromStdString(entry.Aspect.empty() ? std::string("Auto") : entry.Aspect)));
  // Volume -1 selects the first item. Any other value selects the item with its number, or none
  // when that number is not listed, since findText then gives -1.
  if (boxes_.Audio_Volume)
    boxes_.Audio_Volume->setCurrentIndex(
        entry.Volume == -1 ? 0 : boxes_.Audio_Volume->findText(QString::number(entry.Volume)));
  // A size limit is met by the video's rate: sound alone has none.
  if (boxes_.Target_Size) {
    boxes_.Target_Size->Show(p.HasVideo() ? entry.TargetSize : 0);
    boxes_.Target_Size->setEnabled(p.HasVideo());
  }
}

// Ignored while ListBusy is set. Targets whose profile is invalid or has no video keep their size
// limit.
void TProfileControls::Target_SizeChange(double megabytes) {
  if (workspace_.ListBusy) return;
  for (TTree* entry : list_.ProfileTargets()) {
    if (!catalogue_.IsValidIndex(entry->ProfileIndex) ||
        !catalogue_.FormatList()[static_cast<std::size_t>(entry->ProfileIndex)].HasVideo())
      continue;
    entry->TargetSize = megabytes;
    // An entry in kMissingState keeps that state; the estimate is refreshed regardless.
    if (entry->State != kMissingState) entry->State = "Ready";
    entry->EstimatedSize = EstimatedSizeText(*entry);
  }
  list_.Repaint();
}

// AspectRatio, Norm, Audio_Volume and Target_Size keep their contents; the other boxes are emptied
// and the settings disabled.
void TProfileControls::ClearSettings() {
  for (QComboBox* box :
       {boxes_.Video_size, boxes_.video_quality, boxes_.audio_quality, boxes_.Video_size1,
        boxes_.video_quality1, boxes_.Video_FrameRate, boxes_.Video_Encoder, boxes_.audio_quality1,
        boxes_.Audio_SampleRate, boxes_.Channels, boxes_.Audio_Encoder})
    Empty(box);
  EnableSettings(false);
}

// Every box but the six size and quality boxes counts as Other, so a change there writes no sender
// field and only the settings-box fields are read.
TQuickBox TProfileControls::BoxKind(const QComboBox* box) const {
  if (box == nullptr) return TQuickBox::Other;
  if (box == boxes_.Video_size) return TQuickBox::Video_size;
  if (box == boxes_.Video_size1) return TQuickBox::Video_size1;
  if (box == boxes_.video_quality) return TQuickBox::video_quality;
  if (box == boxes_.video_quality1) return TQuickBox::video_quality1;
  if (box == boxes_.audio_quality) return TQuickBox::audio_quality;
  if (box == boxes_.audio_quality1) return TQuickBox::audio_quality1;
  return TQuickBox::Other;
}

void TProfileControls::Video_sizeChange(QComboBox* sender) {
  // Nothing changes while ListBusy is set or when no entry is selected.
  if (workspace_.ListBusy) return;
  TListNode* node = list_.FirstSelectedEntry();
  if (!node) return;
  TTree& entry = node->Data;
  // The index is copied only when it differs. A mirrored change that fires the twin's handler
  // therefore stops there: the twin mirrors back an equal index and does nothing.
  const auto mirror = [](QComboBox* from, QComboBox* to) {
    if (from && to && to->currentIndex() != from->currentIndex()) to->setCurrentIndex(from->currentIndex());
  };
  // The settings window changes the first selected entry only: its twin in the main window
  // follows without running its own handler, which would change every selected entry.
  const auto mirrorQuietly = [&mirror](QComboBox* from, QComboBox* to) {
    const QSignalBlocker quiet(to);
    mirror(from, to);
  };
  const TQuickBox kind = BoxKind(sender);
  // The twins follow each other; the settings window's own handlers run for the change as well.
  switch (kind) {
    case TQuickBox::Video_size1:
      mirrorQuietly(boxes_.Video_size1, boxes_.Video_size);
      break;
    case TQuickBox::Video_size:
      mirror(boxes_.Video_size, boxes_.Video_size1);
      break;
    case TQuickBox::video_quality1:
      mirrorQuietly(boxes_.video_quality1, boxes_.video_quality);
      break;
    case TQuickBox::video_quality:
      mirror(boxes_.video_quality, boxes_.video_quality1);
      break;
    case TQuickBox::audio_quality1:
      mirrorQuietly(boxes_.audio_quality1, boxes_.audio_quality);
      break;
    case TQuickBox::audio_quality:
      mirror(boxes_.audio_quality, boxes_.audio_quality1);
      break;
    case TQuickBox::Other:
      break;
  }
  TQuickSettingTexts texts;
  // A null sender gives an empty SenderText, which leaves the bitrates alone.
  texts.SenderText = sender ? sender->currentText().toStdString() : std::string();
  texts.Video_Encoder = TextOf(boxes_.Video_Encoder);
  texts.Video_FrameRate = TextOf(boxes_.Video_FrameRate);
  texts.AspectRatio = TextOf(boxes_.AspectRatio);
  texts.Norm = TextOf(boxes_.Norm);
  texts.Audio_Encoder = TextOf(boxes_.Audio_Encoder);
  texts.Audio_SampleRate = TextOf(boxes_.Audio_SampleRate);
  texts.Channels = TextOf(boxes_.Channels);
  texts.Audio_Volume = TextOf(boxes_.Audio_Volume);
  ApplyQuickSettingChange(entry, kind, texts);
  // Like a chosen profile, a new value goes to every selected entry it suits: the boxes'
  // own value only, since the other settings belong to each entry's own profile.
  if (kind == TQuickBox::Video_size || kind == TQuickBox::video_quality || kind == TQuickBox::audio_quality) {
    // Size and video quality skip targets whose profile has no video, while audio quality reaches
    // every target with a valid profile.
    const bool videoValue = kind != TQuickBox::audio_quality;
    for (TTree* other : list_.ProfileTargets()) {
      if (other == &entry || !catalogue_.IsValidIndex(other->ProfileIndex)) continue;
      if (videoValue && !catalogue_.FormatList()[static_cast<std::size_t>(other->ProfileIndex)].HasVideo())
        continue;
      // The other targets get only SenderText, so all their other fields keep their own profile's
      // values and just the sender's field, state and estimate change.
      TQuickSettingTexts own;
      own.SenderText = texts.SenderText;
      ApplyQuickSettingChange(*other, kind, own);
    }
  }
  // Repainted once, after every entry has changed.
  list_.Repaint();
}

}  // namespace vm
