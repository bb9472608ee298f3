/*
 * Gives each test a throwaway home folder with a program folder under .local/share, desktop files,
 * and an INI key store. The store holds the uninstall key, one sub-key and an unrelated key.
 * Setup() packs these, with a recording shell, into the uninstaller's setup. RecordingMessages and
 * QuietView record what the uninstaller asks, shows and reports instead of drawing anything.
 */
#pragma once
// A home folder with a program folder and desktop files in it, an install list to write, and
// recording stand-ins for the uninstaller's message boxes and window.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake_shell.h"
#include "support/test_paths.h"
#include "uninstall/desktop_files.h"
#include "uninstall/uninstall_run.h"

namespace vmtest {

namespace fs = std::filesystem;

// One QApplication serves the whole test process and is never deleted. argc and argv are static
// because QApplication keeps referring to them after construction.
inline QApplication* UninstallApp() {
  static int argc = 1;
  static char name[] = "vm_uninstall_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Must be set before the QApplication exists, so windows can be made without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

class RecordingMessages : public vm::uninstall::TUninstallMessages {
 public:
  bool Ask(const std::string& caption, const std::string& text) override {
    asked.push_back(caption + ": " + text);
    // Every question gets the same answer; a test sets answer to false to decline.
    return answer;
  }
  void Show(vm::uninstall::TMessageKind kind, const std::string& caption, const std::string& text) override {
    shown.push_back(caption + ": " + text);
    kinds.push_back(kind);
  }
  bool answer = true;
  std::vector<std::string> asked;
  std::vector<std::string> shown;
  std::vector<vm::uninstall::TMessageKind> kinds;
};

class QuietView : public vm::uninstall::TUninstallView {
 public:
  void ShowFile(const std::string& line) override { files.push_back(line); }
  void SetProgressRange(int minimum, int maximum) override {
    low = minimum;
    high = maximum;
  }
  void SetProgress(int position) override { positions.push_back(position); }
  void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
  std::vector<std::string> files;
  std::vector<int> positions;
  std::vector<int> pauses;
  int low = -1;
  int high = -1;
};

class UninstallFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UninstallApp();
    // Named after the running test, so each test starts from an empty tree of its own.
    root = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    home = root + "home";
    data = home + "/.local/share";
    prog = data + "/vidmoor";
    fs::create_directories(prog);
    fs::create_directories(root + "runtime");
    desktop = vm::uninstall::TDesktopFiles::In(data);
    keys = std::make_shared<vm::TIniKeyStore>(root + "keys.ini");
    keys->WriteString(vm::kUninstallKey, "DisplayName", "Vidmoor");
    // The sub-key and the unrelated key let tests check that removal takes the uninstall key with
    // its sub-keys and leaves other keys alone.
    keys->WriteString(std::string(vm::kUninstallKey) + "\\Sub", "Name", "x");
    keys->WriteString("HKEY_CURRENT_USER\\Other", "Name", "kept");
    shell = std::make_shared<RecordingShell>();
  }

  vm::uninstall::TUninstallSetup Setup(const std::string& ownName = "Uninstall") const {
    vm::uninstall::TUninstallSetup s;
    s.ProgramDir = prog;
    s.OwnName = ownName;
    s.OwnPath = prog + "/" + ownName;
    s.DesktopFiles = desktop.All();
    s.HomeDir = home;
    s.Keys = keys;
    s.Shell = shell;
    s.LockFolder = root + "runtime";
    return s;
  }

  static void Touch(const std::string& path, const std::string& text = "x") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }

  void WriteList(const std::vector<std::string>& lines, const std::string& eol = "\n") const {
    // Binary mode writes eol byte for byte, so a "\r\n" list really ends its lines with carriage
    // returns.
    std::ofstream out(prog + "/Uninstall.txt", std::ios::binary);
    for (const std::string& line : lines) out << line << eol;
  }

  static bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status judges a link by itself, not by its target, so a removed link reads as gone
    // even when its target remains.
    return fs::exists(fs::symlink_status(path, ec));
  }

  std::string root, home, data, prog;
  vm::uninstall::TDesktopFiles desktop;
  std::shared_ptr<vm::TIniKeyStore> keys;
  std::shared_ptr<RecordingShell> shell;
  RecordingMessages messages;
  QuietView view;
};

}  // namespace vmtest
