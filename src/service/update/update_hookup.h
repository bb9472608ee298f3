#pragma once
// Joins the update check to the preferences window ("Update Now", its busy state, whether it
// shows) and to the update window.
#include <memory>

#include "service/update/update_check.h"

namespace vm {

class TForm_Preferences;
class TForm_Update;

// "Update Now" runs the returned check; the caller keeps it for the automatic check. An
// installed program (a system package) gets none: "Update Now" says the package manager
// updates it.
// An empty `ask` means message boxes.
std::shared_ptr<TUpdateCheck> InstallUpdateCheck(TForm_Preferences& preferences, TForm_Update& update,
                                                 TUpdateAsk ask = {});

}  // namespace vm
