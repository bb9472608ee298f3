/*
 * Wires the profile settings window to the main window's list and quick-settings controls, and
 * acts as that window's host. Attach gives the window's combo boxes to the profile controls so
 * they join the quick settings, and makes the "Advanced" button and the menu action open the
 * window for the first selected entry. SaveProfile writes the entry's settings to the user ini
 * file, appends a new profile to the catalogue and the user-defined slots, then moves the entry
 * onto that profile. FillEntrySettings raises the workspace's ListBusy flag while it fills the
 * boxes, so the filling is not taken as an edit of the entry.
 */
#include "app/main/profile_settings_link.h"

#include "core/catalogue/apply_profile.h"
#include "editors/settings/save_profile_window.h"
#include "editors/settings/settings_window.h"

namespace vm {

TProfileSettingsLink::TProfileSettingsLink(TWorkspaceState& workspace, TProfileCatalogue& catalogue,
                                           TConversionList& list, TProfileControls& controls,
                                           std::string userIniFile, QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      catalogue_(catalogue),
      list_(list),
      controls_(controls),
      userIniFile_(std::move(userIniFile)),
      slots_(TUserProfileSlots::Read(TIniFile(userIniFile_), catalogue.LastBuiltinProfile() + 1)) {}

void TProfileSettingsLink::Attach(TForm_seting* settings, TForm_SavePro* savePro, QPushButton* Button_set,
                                  QAction* ProfileSettings1) {
  settings_ = settings;
  // With no settings window nothing is wired; Button_setClick also returns early, since settings_
  // stays null.
  if (!settings_) return;
  settings_->SetSaveWindow(savePro);
  // Starts from the controls' current boxes so any field not set here keeps its value; the
  // window's eleven lists replace the matching ones.
  TQuickSettingBoxes boxes = controls_.Boxes();
  boxes.Video_size1 = settings_->Video_size1;
  boxes.video_quality1 = settings_->video_quality1;
  boxes.Video_FrameRate = settings_->Video_FrameRate;
  boxes.Video_Encoder = settings_->Video_Encoder;
  boxes.audio_quality1 = settings_->audio_quality1;
  boxes.Audio_SampleRate = settings_->Audio_SampleRate;
  boxes.Channels = settings_->Channels;
  boxes.Audio_Encoder = settings_->Audio_Encoder;
  boxes.AspectRatio = settings_->AspectRatio;
  boxes.Norm = settings_->Norm;
  boxes.Audio_Volume = settings_->Audio_Volume;
  controls_.AttachBoxes(boxes);
  QList<QObject*> targets;
  if (Button_set) {
    targets << Button_set;
    connect(Button_set, &QPushButton::clicked, this, [this] { Button_setClick(); });
  }
  if (ProfileSettings1) {
    targets << ProfileSettings1;
    connect(ProfileSettings1, &QAction::triggered, this, [this] { Button_setClick(); });
  }
  // Only the commands passed in non-null are handed to the controls.
  controls_.SetSettingsTargets(targets);
  // The selection may already name an entry with a profile.
  if (TTree* entry = SettingsEntry()) {
    FillEntrySettings(*entry);
    for (QObject* target : targets) {
      // A command is enabled only when the entry has a profile (ProfileIndex is not -1); with no
      // selected entry their state is left as it was.
      if (auto* w = qobject_cast<QWidget*>(target)) w->setEnabled(entry->ProfileIndex != -1);
      if (auto* a = qobject_cast<QAction*>(target)) a->setEnabled(entry->ProfileIndex != -1);
    }
  }
}

void TProfileSettingsLink::Button_setClick() {
  TTree* entry = SettingsEntry();
  // The profile index must also be valid in the catalogue, not just differ from -1; the entry
  // becomes the list's current entry before the modal window runs.
  if (!settings_ || !entry || !catalogue_.IsValidIndex(entry->ProfileIndex)) return;
  list_.SetCurrentEntry(entry);
  settings_->exec();
}

TTree* TProfileSettingsLink::SettingsEntry() {
  TListNode* node = list_.FirstSelectedEntry();
  // Only the first selected entry counts; null when nothing is selected.
  return node ? &node->Data : nullptr;
}

void TProfileSettingsLink::FillEntrySettings(TTree& entry) {
  // The old value is saved and put back rather than cleared, so a caller that already holds the
  // list busy keeps it busy.
  const bool busy = workspace_.ListBusy;
  workspace_.ListBusy = true;  // filling is no change of the entry
  controls_.ShowEntrySettings(entry);
  workspace_.ListBusy = busy;
}

void TProfileSettingsLink::SettingsChanged(QComboBox* sender) {
  controls_.Video_sizeChange(sender);
}

int TProfileSettingsLink::SaveProfile(TTree& entry, const std::string& name, std::string& error) {
  // Returns -1 both for an entry without a valid profile (error left untouched) and for a failed
  // write (error filled in).
  if (!catalogue_.IsValidIndex(entry.ProfileIndex)) return -1;
  TIniFile userIni(userIniFile_);
  if (!SaveUserProfile(userIni, entry, name)) {
    error = "Can not save the profile in \"" + userIniFile_ + "\".";
    return -1;
  }
  // A copy, not a reference, so growing the list by push_back cannot leave it dangling.
  const TFormat base = catalogue_.FormatList()[static_cast<std::size_t>(entry.ProfileIndex)];
  catalogue_.FormatList().push_back(SavedUserProfile(base, entry, name));
  // The new profile is the last one; with 40 profiles before the save, its index is 40.
  const int index = catalogue_.Count() - 1;
  slots_.Push(index);
  // The "User Defined" menu is rebuilt from the slots, but only when a menu exists.
  if (controls_.Menu()) controls_.Menu()->RebuildUserDefined(slots_.Indices());
  // The entry now is what was saved: it takes the new profile (same values, new name).
  ApplyProfileToEntry(entry, catalogue_.FormatList()[static_cast<std::size_t>(index)], index);
  // The boxes are refilled and the list repainted so the entry's new profile shows.
  FillEntrySettings(entry);
  list_.Repaint();
  return index;
}

}  // namespace vm
