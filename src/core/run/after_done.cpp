/*
 * Turns an "After Done" choice into the steps to take; adNoAction and any value outside the enum
 * leave every step off.
 */
#include "core/run/after_done.h"

namespace vm {

TAfterDoneSteps AfterDoneSteps(int choice) {
  TAfterDoneSteps s;
  switch (choice) {
    case adExit:
      // Exiting both closes the progress window and starts the main window's close timer.
      s.CloseProgress = s.StartCloseTimer = true;
      break;
    case adOpenFolder:
      s.OpenFolder = true;
      break;
    case adExitAndOpenFolder:
      s.CloseProgress = s.OpenFolder = s.StartCloseTimer = true;
      break;
    case adRestart:
      s.Reboot = true;
      break;
    case adShutDown:
      s.PowerOff = true;
      break;
    default:
      break;
  }
  return s;
}

}  // namespace vm
