#pragma once
// CheckForUpdate: fetches the description, compares versions, shows the server's message
// and then opens its link (https only) or, once the description's signature and version
// are checked, hands the file list to the update window. No window of its
// own: the host says how to ask, whom to keep busy and where the files go.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/update/update_description.h"
#include "service/update/update_net.h"
#include "service/update/update_settings.h"
#include "service/update/update_texts.h"

namespace vm {

// Shows a message; true when the user answers OK. `okCancel` adds the Cancel button.
using TUpdateAsk = std::function<bool(TUpdateMessageKind kind, const std::string& text, bool okCancel)>;

struct TUpdateCheckHost {
  std::function<bool()> PreferencesShowing;  // failures and "no updates" are told only then
  std::function<void(bool busy)> SetBusy;    // hourglass and "Update Now" off; and back
  TUpdateAsk Ask;
  // The update window, with the signed file list and its version.
  std::function<void(const std::vector<TUpdateFile>& files, const std::string& version)> OfferFiles;
};

class TUpdateCheck {
 public:
  TUpdateCheck(TUpdateSettings settings, TUpdateCheckHost host, std::string ownVersion);
  ~TUpdateCheck();

  void CheckForUpdate();
  // Run on every show of the main window: counts the day and checks when the interval is reached.
  void AutomaticCheck(int everyIndex, bool enabled, const std::string& today);

 private:
  void Tell(TUpdateMessageKind kind, const char* text, bool onlyWhenShowing);

  TUpdateSettings settings_;
  TUpdateCheckHost host_;
  std::string ownVersion_;
  std::unique_ptr<TUpdateNet> net_;  // made at the first check
};

}  // namespace vm
