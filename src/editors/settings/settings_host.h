#pragma once
// What the profile settings window needs from the main window: the entry it edits, the
// main window's filling of the setting boxes and its change rule, and saving a profile.
#include <string>

#include "core/catalogue/profile_catalogue.h"
#include "core/catalogue/tree_entry.h"

class QComboBox;

namespace vm {

class TProfileSettingsHost {
 public:
  virtual ~TProfileSettingsHost() = default;

  // The top-level entry of the first selected node, or nullptr.
  virtual TTree* SettingsEntry() = 0;
  virtual const TProfileCatalogue& Catalogue() const = 0;
  // Fills and selects the setting boxes of both windows for the entry, without running the
  // change rule.
  virtual void FillEntrySettings(TTree& entry) = 0;
  // The main window's settings-change rule, as if `sender` had changed.
  virtual void SettingsChanged(QComboBox* sender) = 0;
  // Writes the entry's settings as a new user profile, adds it to the catalogue and the
  // menu and gives it to the entry. Returns its catalogue index, or -1 with `error` set
  // (nothing is changed then).
  virtual int SaveProfile(TTree& entry, const std::string& name, std::string& error) = 0;
};

}  // namespace vm
