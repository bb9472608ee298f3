#pragma once
// What the uninstaller does, without its window: the question, reading the list, the check
// for a running Vidmoor, removing the key and the listed files and folders, the last words.
#include <memory>
#include <string>
#include <vector>

#include "platform/key_store.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "uninstall/removal_guard.h"

namespace vm::uninstall {

inline constexpr char kProgramName[] = "Uninstall";  // asks first only under this name
inline constexpr char kAppTitle[] = "Vidmoor Uninstall";
inline constexpr char kTipCaption[] = "Tip";
inline constexpr char kQuestionText[] =
    "Are you sure you want to completely remove Vidmoor and all of it's components?";
inline constexpr char kListErrorText[] = "Uninstall error!";
inline constexpr char kRunningText[] =
    "Vidmoor Runing\xEF\xBC\x8C"
    "Can't Uninstall!";
inline constexpr char kDoneText[] = "Vidmoor was successfully removed from your computer.";
inline constexpr char kProductPage[] = "https://vidmoor.example/";

enum class TMessageKind { Plain, Error, Question };

// The message boxes (the window's are real ones; tests record them).
class TUninstallMessages {
 public:
  virtual ~TUninstallMessages() = default;
  // Yes/No with the question icon; true for Yes.
  virtual bool Ask(const std::string& caption, const std::string& text) = 0;
  // One OK button.
  virtual void Show(TMessageKind kind, const std::string& caption, const std::string& text) = 0;
};

// What the window shows while removing.
class TUninstallView {
 public:
  virtual ~TUninstallView() = default;
  virtual void ShowFile(const std::string& line) = 0;
  virtual void SetProgressRange(int minimum, int maximum) = 0;
  virtual void SetProgress(int position) = 0;
  // Waits so long, letting the window repaint.
  virtual void Pause(int milliseconds) = 0;
};

struct TUninstallSetup {
  std::string ProgramDir;  // the uninstaller's folder
  std::string OwnName;     // the uninstaller's file name
  std::string OwnPath;     // its full path (what the single-instance channel is told)
  std::vector<std::string> DesktopFiles;
  std::string HomeDir;
  std::shared_ptr<TKeyStore> Keys;
  std::shared_ptr<TShell> Shell;
  std::string LockFolder;  // where Vidmoor's single-instance lock lives

  // This very program, the user's key store, desktop files, lock folder and the desktop's shell.
  static TUninstallSetup ForThisProgram();
};

class TUninstallRun {
 public:
  TUninstallRun(TUninstallSetup setup, TUninstallMessages& messages, TUninstallView& view);
  ~TUninstallRun();

  // Window creation: the question and the list. False when the program is to end here.
  bool Start();
  // The removal (first timer tick). Returns once the last message was shown.
  void Removal();

  bool ErrorFlag() const { return error_; }
  bool Declined() const { return declined_; }  // the question was answered No
  bool MainProgramRunning() const { return running_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  const std::string& ProgramDir() const { return programDir_; }

 private:
  void RemoveLine(int index);

  TUninstallSetup setup_;
  TUninstallMessages& messages_;
  TUninstallView& view_;
  std::string programDir_;  // with a trailing '/'
  TRemovalGuard guard_;
  std::vector<std::string> lines_;
  // Held while removing, so that no Vidmoor starts from a folder being taken away.
  std::unique_ptr<TSingleInstance> lock_;
  bool error_ = false;
  bool running_ = false;
  bool declined_ = false;
};

}  // namespace vm::uninstall
