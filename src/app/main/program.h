#pragma once
// The program entry's work: one running copy, the windows in their order, the splash,
// then the message loop.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main/main_window.h"

namespace vm {

class TForm_Preferences;
class TForm_About;
class TForm_Update;
class TUpdateCheck;
class TForm_Convert;
class TForm_info;
class TForm_seting;
class TForm_SavePro;
class TForm_effect;
class TEffectCommand;
class TForm_clip;
class TClipCommand;
class TForm_crop;
class TCropCommand;
class Tlogo_flash;

// Every window of the program, created once in a fixed order and kept to the end.
// The main window is the parent of the dialogs, so they go with it.
struct TAppWindows {
  std::unique_ptr<TForm1> Form1;
  TForm_Convert* Form_Convert = nullptr;
  TForm_seting* Form_seting = nullptr;
  TForm_SavePro* Form_SavePro = nullptr;
  TForm_effect* Form_effect = nullptr;
  TEffectCommand* EffectCommand = nullptr;  // the main window's "Effect" command
  TForm_clip* Form_clip = nullptr;
  TClipCommand* ClipCommand = nullptr;  // the main window's "Clip" command
  TForm_Preferences* Form_Preferences = nullptr;
  TForm_info* Form_info = nullptr;
  std::unique_ptr<Tlogo_flash> logo_flash;  // freed once it has been shown
  TForm_About* Form_About = nullptr;
  TForm_crop* Form_crop = nullptr;
  TCropCommand* CropCommand = nullptr;  // the main window's "Crop" command
  TForm_Update* Form_Update = nullptr;
  std::shared_ptr<TUpdateCheck> UpdateCheck;  // "Update Now" and the automatic check
  std::vector<std::string> CreationOrder;     // class names as created

  TAppWindows();
  ~TAppWindows();
};

// Creates the windows in their order; when the main window's creation finds the
// required files missing, nothing after it is created.
std::unique_ptr<TAppWindows> CreateAppWindows(TForm1::TOptions options);

// The windowed program: returns the process's exit code. `shown` runs once the main window
// shows, in the message loop (programs that drive the window, such as test drivers, start there).
int RunVidmoor(int argc, char** argv, const std::function<void(TAppWindows&)>& shown = {});

}  // namespace vm
