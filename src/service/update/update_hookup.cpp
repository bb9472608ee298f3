/*
 * Connects an update check to the preferences and update windows. A program installed as a system
 * package gets only a "Check" action that tells the user to update through the package manager,
 * and no check object. Otherwise the busy state, the messages and the file offer are bound to the
 * windows, and the preferences window calls the returned check through a weak pointer.
 */
#include "service/update/update_hookup.h"

#include <QApplication>

#include "common/user_dirs.h"

#include "service/preferences_window.h"
#include "service/update/update_message_box.h"
#include "service/update/update_window.h"
#include "service/web_links.h"

namespace vm {

std::shared_ptr<TUpdateCheck> InstallUpdateCheck(TForm_Preferences& preferences, TForm_Update& update,
                                                 TUpdateAsk ask) {
  TForm_Preferences* prefs = &preferences;
  TForm_Update* window = &update;
  // A system package is updated by the package manager, never from inside.
  if (UserDirs(prefs->Setup().ProgramFolder()).Installed) {
    // A caller-given ask replaces the message box.
    TUpdateAsk tell =
        ask ? std::move(ask) : [prefs](TUpdateMessageKind kind, const std::string& text, bool okCancel) {
          return UpdateMessageBox(prefs, kind, text, okCancel);
        };
    prefs->SetUpdateCheck([tell] { tell(TUpdateMessageKind::Information, kUpdateByPackageManager, false); });
    return nullptr;
  }
  TUpdateCheckHost host;
  host.PreferencesShowing = [prefs] { return prefs->isVisible(); };
  // The wait cursor is pushed and popped once each, matching TBusy's paired calls.
  host.SetBusy = [prefs](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
    prefs->SetUpdateNowEnabled(!busy);
  };
  if (ask) {
    window->SetAsk(ask);
    host.Ask = std::move(ask);
  } else {
    host.Ask = [prefs](TUpdateMessageKind kind, const std::string& text, bool okCancel) {
      // While preferences is hidden, its parent window is the message box's owner.
      return UpdateMessageBox(prefs->isVisible() ? prefs : prefs->parentWidget(), kind, text, okCancel);
    };
  }
  host.OfferFiles = [window](const std::vector<TUpdateFile>& files, const std::string& version) {
    window->SetFiles(files);
    window->SetVersion(version);
    window->exec();
  };
  auto check = std::make_shared<TUpdateCheck>(TUpdateSettings(prefs->Setup().ProgramFolder()),
                                              std::move(host), kProgramVersion);
  // The preferences action does not keep the check alive; once every returned pointer is gone, its
  // calls do nothing.
  std::weak_ptr<TUpdateCheck> weak = check;
  prefs->SetUpdateCheck([weak] {
    if (auto c = weak.lock()) c->CheckForUpdate();
  });
  return check;
}

}  // namespace vm
