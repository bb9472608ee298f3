#pragma once
// What the chosen "After Done" action does once a run has finished.
namespace vm {

enum TAfterDone {
  adNoAction = 0,
  adExit = 1,
  adOpenFolder = 2,
  adExitAndOpenFolder = 3,
  adRestart = 4,
  adShutDown = 5
};

struct TAfterDoneSteps {
  bool CloseProgress = false;    // as the progress window's "Finish" does
  bool OpenFolder = false;       // the output folder, with the desktop
  bool StartCloseTimer = false;  // the main window closes a second later
  bool Reboot = false;
  bool PowerOff = false;
};

TAfterDoneSteps AfterDoneSteps(int choice);

}  // namespace vm
