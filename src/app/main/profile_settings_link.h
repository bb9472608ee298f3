#pragma once
// Joins the profile settings window to the main window: its lists become part of the quick
// settings, "Advanced" and Edit "Profile Settings" open it for the selected entry, and a
// saved profile goes into User.ini, the catalogue and the "User Defined" group.
#include <QAction>
#include <QObject>
#include <QPushButton>
#include <string>

#include "app/list/conversion_list.h"
#include "app/profiles/profile_controls.h"
#include "core/catalogue/user_profile_writer.h"
#include "core/list/workspace_state.h"
#include "editors/settings/settings_host.h"

namespace vm {

class TForm_seting;
class TForm_SavePro;

class TProfileSettingsLink : public QObject, public TProfileSettingsHost {
  Q_OBJECT
 public:
  // `userIniFile`: User.ini beside the program, as the catalogue read it.
  TProfileSettingsLink(TWorkspaceState& workspace, TProfileCatalogue& catalogue, TConversionList& list,
                       TProfileControls& controls, std::string userIniFile, QObject* parent = nullptr);

  // The windows exist: their lists join the quick settings, the commands open them.
  void Attach(TForm_seting* settings, TForm_SavePro* savePro, QPushButton* Button_set,
              QAction* ProfileSettings1);
  // "Advanced": the window for the first selected entry, when it has a profile.
  void Button_setClick();

  // TProfileSettingsHost
  TTree* SettingsEntry() override;
  const TProfileCatalogue& Catalogue() const override { return catalogue_; }
  void FillEntrySettings(TTree& entry) override;
  void SettingsChanged(QComboBox* sender) override;
  int SaveProfile(TTree& entry, const std::string& name, std::string& error) override;

 private:
  TWorkspaceState& workspace_;
  TProfileCatalogue& catalogue_;
  TConversionList& list_;
  TProfileControls& controls_;
  std::string userIniFile_;
  TUserProfileSlots slots_;
  TForm_seting* settings_ = nullptr;
};

}  // namespace vm
