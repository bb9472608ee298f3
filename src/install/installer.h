#pragma once
// The install step: lays out a program folder for the user from the build's program folder,
// puts the desktop entry and icon in the user's XDG folders, registers the uninstall key and
// writes the list the Uninstall program works through.
#include <string>
#include <vector>

namespace vm::install {

struct TInstallOptions {
  std::string SourceDir;     // the build's program folder
  std::string Prefix;        // the program folder to make
  std::string DataHome;      // the user's XDG data folder (desktop entry, icon)
  std::string HomeDir;       // never installed into, nor above
  std::string IconFile;      // the icon to install
  std::string KeyStoreFile;  // the key store to register in
  std::string Version;
};

class TInstaller {
 public:
  explicit TInstaller(TInstallOptions options);

  // False with LastError() when the prefix is unusable or a file could not be written.
  bool Install();
  const std::string& LastError() const { return error_; }
  // The lines of Uninstall.txt as written.
  const std::vector<std::string>& ListLines() const { return listLines_; }
  const std::string& ProgramDir() const { return prefix_; }

 private:
  bool CheckPrefix();
  bool CopyTree(const std::string& from, const std::string& to);
  bool CopyOne(const std::string& from, const std::string& to);
  bool MakeDir(const std::string& dir, bool listed);
  bool WriteText(const std::string& file, const std::string& text);
  void MergeOldList();
  bool Fail(const std::string& text);

  TInstallOptions options_;
  std::string prefix_;  // absolute, no trailing '/'
  std::vector<std::string> files_;
  std::vector<std::string> dirs_;
  std::vector<std::string> oldLines_;
  std::vector<std::string> listLines_;
  std::string error_;
};

// The program folder's files the install takes from the build (folders are copied whole).
const std::vector<std::string>& ProgramFiles();

// The desktop entry for a program folder.
std::string DesktopEntryText(const std::string& programDir);
// One argument of an Exec= line, quoted and escaped as desktop entries need.
std::string DesktopExecArgument(const std::string& arg);
// The video and audio types the converter reads.
const std::vector<std::string>& MediaTypes();

}  // namespace vm::install
