#pragma once
// "Setup.ini" beside the program: every key with its default. The file is opened at
// every access and each write lands at once, so there is nothing to flush or lose.
#include <string>

#include "common/user_dirs.h"

namespace vm {

// Told when a chosen folder or file cannot be kept: settings lines hold no line breaks.
inline constexpr char kUnsavableNameText[] =
    "The name holds a line break or another control character, so it cannot be kept in the "
    "settings. Please choose another one.";

class TSetupIni {
 public:
  static constexpr int kRecentCount = 10;

  // programDir ends with '/'; the program's own folder unless a test says otherwise.
  explicit TSetupIni(std::string programDir);
  TSetupIni();

  const std::string& ProgramFolder() const { return programDir_; }
  std::string FileName() const { return userDirs_.Settings + "Setup.ini"; }

  // [Setup]
  std::string OutputDir() const;
  bool SetOutputDir(const std::string& dir) const;
  std::string Snapshot() const;
  bool SetSnapshot(const std::string& dir) const;
  std::string SoundFile() const;
  bool SetSoundFile(const std::string& file) const;
  int SnapshotCount() const;
  bool SetSnapshotCount(int count) const;
  int SnapshotFormat() const;
  bool SetSnapshotFormat(int index) const;
  int ThreadMode() const;
  bool SetThreadMode(int index) const;
  bool Sound() const;
  bool SetSound(bool on) const;
  bool ClipMode() const;  // true: "Accuracy"
  bool SetClipMode(bool accurate) const;
  // How many tasks convert at once, 1 .. the core count (a value outside reads clamped).
  int ConvertAtOnce() const;
  bool SetConvertAtOnce(int count) const;
  static int MaxConvertAtOnce();
  bool Update() const;
  bool SetUpdate(bool on) const;
  int Autoupdate() const;
  bool SetAutoupdate(int index) const;
  std::string Date() const;  // "YYYY-MM-DD"
  bool SetDate(const std::string& date) const;
  int DateCount() const;
  bool SetDateCount(int count) const;

  // [LastClick]
  std::string LastClickRoot() const;
  bool SetLastClickRoot(const std::string& name) const;
  int LastClickSubitem() const;
  bool SetLastClickSubitem(int index) const;

  // [ProFiles]
  int DefaultProfile() const;
  bool SetDefaultProfile(int index) const;
  int Recent(int place) const;  // place 1..kRecentCount; -1 is an empty place
  bool SetRecent(int place, int index) const;

  // [Window]: the main window's place and size; Width 0 when never saved.
  struct TWindowPlace {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;
  };
  TWindowPlace WindowPlace() const;
  bool SetWindowPlace(const TWindowPlace& place) const;

  // The defaults that depend on the program folder.
  std::string DefaultOutputDir() const { return userDirs_.Output; }
  std::string DefaultSnapshotDir() const { return userDirs_.Snapshot; }
  std::string DefaultSoundFile() const { return programDir_ + "Complete.wav"; }

 private:
  std::string ReadString(const char* section, const char* key, const std::string& def) const;
  int ReadInteger(const char* section, const char* key, int def) const;
  bool WriteString(const char* section, const char* key, const std::string& value) const;
  bool WriteInteger(const char* section, const char* key, int value) const;

  std::string programDir_;
  TUserDirs userDirs_;  // beside the program, or the XDG folders of an installed one
};

}  // namespace vm
