#pragma once
// The profile part of the main window: the profile menu and bar, choosing a profile for the
// selected entries, and the quick-setting boxes that show and change the selected entry.
#include <QComboBox>
#include <QList>
#include <QPixmap>
#include <memory>
#include <string>

#include "app/list/conversion_list.h"
#include "app/profiles/profile_choice.h"
#include "app/profiles/profile_menu.h"
#include "core/catalogue/profile_catalogue.h"
#include "core/list/workspace_state.h"
#include "editors/settings/target_size_box.h"
#include "service/glim_image.h"
#include "service/setup_ini.h"

namespace vm {

// The boxes that show an entry's settings. The main window's three are needed; the profile
// settings window's join when that window exists.
struct TQuickSettingBoxes {
  QComboBox* Video_size = nullptr;
  QComboBox* video_quality = nullptr;
  QComboBox* audio_quality = nullptr;
  QComboBox* Video_size1 = nullptr;
  QComboBox* video_quality1 = nullptr;
  QComboBox* Video_FrameRate = nullptr;
  QComboBox* Video_Encoder = nullptr;
  QComboBox* audio_quality1 = nullptr;
  QComboBox* Audio_SampleRate = nullptr;
  QComboBox* Channels = nullptr;
  QComboBox* Audio_Encoder = nullptr;
  QComboBox* AspectRatio = nullptr;
  QComboBox* Norm = nullptr;
  QComboBox* Audio_Volume = nullptr;
  TTargetSizeBox* Target_Size = nullptr;  // the main window's size limit of the output
};

class TProfileControls : public QObject, public TListSettingsHost {
  Q_OBJECT
 public:
  enum TBarState { BarNormal = 0, BarHover = 1, BarPressed = 2 };

  // The catalogue is loaded; `setup` is Setup.ini beside the program; `pictures` the folder
  // of the menu's and the bar's pictures (the program's data/).
  TProfileControls(TWorkspaceState& workspace, TProfileCatalogue& catalogue, TConversionList& list,
                   const TSetupIni& setup, std::string pictures, QObject* parent = nullptr);

  // The main window's controls. `strip`: the bar's three states stacked, 489 x 21 each.
  void AttachBar(TGlimImage* profile_bar, QPixmap strip);
  void AttachMenu(QMenu* PROMenu);
  // The quick-setting boxes; the change handler is connected to each box given.
  void AttachBoxes(const TQuickSettingBoxes& boxes);
  const TQuickSettingBoxes& Boxes() const { return boxes_; }
  // "Advanced" and Edit "Profile Settings": on while the selected entry has a profile.
  void SetSettingsTargets(QList<QObject*> targets);

  // At start-up: builds PROMenu, reads the default profile and paints the bar.
  void ShowDefaultProfile();

  TProfileMenu* Menu() const { return menu_.get(); }
  void PaintBar(TBarState state);
  const QPixmap& BarPicture() const { return barPicture_; }

  // TListSettingsHost
  void ApplyProfile(int index) override;
  void ShowEntrySettings(TTree& entry) override;
  void ClearSettings() override;

  // Handlers.
  void PROMENUClick(int index, const QString& caption, const QString& groupName, int menuIndex);
  void Video_sizeChange(QComboBox* sender);
  // A target size picked or typed: every selected entry with a video profile takes it.
  void Target_SizeChange(double megabytes);
  void profile_barMouseEnter();
  void profile_barMouseLeave();
  void profile_barMouseDown(Qt::MouseButton button);
  void profile_barMouseUp(Qt::MouseButton button);
  // The hidden "Profile" button, Tools "Add Profile" and the list's "Change Profile".
  void Button_profileClick(QWidget* button);
  void AddProfile1Click();

 signals:
  // The menu is about to pop up at this screen point (tests watch it instead of a real popup).
  void MenuPopup(const QPoint& screenPoint);

 private:
  void Popup(const QPoint& screenPoint);
  // Where the menu pops up beside `anchor` (dx pixels in from its left), all of it on screen.
  QPoint PopupPoint(const QWidget* anchor, int dx) const;
  void EnableSettings(bool on);
  TQuickBox BoxKind(const QComboBox* box) const;

  TWorkspaceState& workspace_;
  TProfileCatalogue& catalogue_;
  TConversionList& list_;
  const TSetupIni& setup_;
  std::string pictures_;
  TGlimImage* bar_ = nullptr;
  QPixmap strip_;
  QPixmap barPicture_;
  std::unique_ptr<TProfileMenu> menu_;
  TQuickSettingBoxes boxes_;
  QList<QObject*> settingsTargets_;
};

}  // namespace vm
