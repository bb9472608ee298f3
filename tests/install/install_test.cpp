/*
 * Runs the real install and uninstall end to end against a scratch home folder, checks which
 * folders the installer refuses to take over, and checks how the desktop entry's Exec value is
 * quoted. The install test drives `cmake --install` with HOME and XDG variables redirected. It
 * then inspects the program files, desktop entry, key store and uninstall list, runs the installed
 * command-line tool, and installs again. Finally it runs the uninstaller with every question
 * answered yes and a shell that only records, and checks that only the key store file remains.
 */
#include "install/installer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/fake_shell.h"
#include "platform/key_store.h"
#include "support/test_paths.h"
#include "uninstall/desktop_files.h"
#include "uninstall/uninstall_list.h"
#include "uninstall/uninstall_run.h"

namespace {

namespace fs = std::filesystem;

// One application object for the whole process, created on first use and never deleted; argc and
// argv are static because QCoreApplication needs them to stay valid.
QCoreApplication* App() {
  static int argc = 1;
  static char name[] = "vm_install_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return app;
}

class Answers : public vm::uninstall::TUninstallMessages {
 public:
  // Every question is answered yes, so the uninstall runs through; the text of each shown message
  // is kept for the test to compare.
  bool Ask(const std::string&, const std::string&) override { return true; }
  void Show(vm::uninstall::TMessageKind, const std::string&, const std::string& text) override {
    shown.push_back(text);
  }
  std::vector<std::string> shown;
};

class NoView : public vm::uninstall::TUninstallView {
 public:
  void ShowFile(const std::string&) override {}
  void SetProgressRange(int, int) override {}
  void SetProgress(int) override {}
  void Pause(int) override {}
};

// Wraps a path in single quotes for the shell, which matters here because the home folder's name
// holds spaces.
std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

// Every file and link under a folder (folders themselves left out).
std::set<std::string> FilesUnder(const std::string& dir) {
  std::set<std::string> files;
  std::error_code ec;
  // With the error_code overload, a missing folder yields an empty set instead of throwing; a link
  // to a folder is counted as a file and is not followed.
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
    if (!it->is_directory() || it->is_symlink()) files.insert(it->path().string());
  return files;
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    root = vmtest::ScratchDir("install");
    // A space in the home folder's name tries the desktop entry's quoting.
    home = root + "home of user";
    data = home + "/.local/share";
    fs::create_directories(home);
    // HOME points at the scratch home, an empty XDG_DATA_HOME falls back to ~/.local/share, and
    // the runtime folder is owner-only as XDG requires.
    env = "env HOME=" + Quote(home) + " XDG_DATA_HOME= XDG_RUNTIME_DIR=" + Quote(root + "runtime") + " ";
    fs::create_directories(root + "runtime");
    fs::permissions(root + "runtime", fs::perms::owner_all);
  }

  int CmakeInstall(const std::string& prefixArgs, std::string* out) {
    return vmtest::Run(env + "cmake --install " + Quote(vmtest::ProgramDir()) + " " + prefixArgs + " 2>&1",
                       out);
  }

  // The key store is the same Registry.ini the install writes, and RecordingShell stands in for
  // real shell calls.
  vm::uninstall::TUninstallSetup UninstallSetup(const std::string& prog) const {
    vm::uninstall::TUninstallSetup s;
    s.ProgramDir = prog;
    s.OwnName = "Uninstall";
    s.OwnPath = prog + "/Uninstall";
    s.DesktopFiles = vm::uninstall::TDesktopFiles::In(data).All();
    s.HomeDir = home;
    s.Keys = std::make_shared<vm::TIniKeyStore>(data + "/Vidmoor/Registry.ini");
    s.Shell = std::make_shared<vmtest::RecordingShell>();
    s.LockFolder = root + "runtime";
    return s;
  }

  std::string root, home, data, env;
};

TEST_F(InstallTest, InstallsRunsAndUninstallsWithoutATrace) {
  const std::string prog = data + "/vidmoor";
  std::string out;
  // The default prefix was fixed at configure time; this test names the user's folder itself.
  ASSERT_EQ(CmakeInstall("--prefix " + Quote(prog), &out), 0) << out;

  for (const char* name : {"vidmoor", "vidmoor-cli", "Uninstall", "format.dat", "Help.html", "Complete.wav",
                           "LibAV/libavcodec.so.59", "data/oldfilm.dat", "Uninstall.txt"})
    EXPECT_TRUE(fs::exists(prog + "/" + name)) << name;
  // The versioned library is a link, so FilesUnder counts it and the list must name it.
  EXPECT_TRUE(fs::is_symlink(prog + "/LibAV/libavcodec.so.59"));
  const vm::uninstall::TDesktopFiles desktop = vm::uninstall::TDesktopFiles::In(data);
  ASSERT_TRUE(fs::exists(desktop.Entry));
  ASSERT_TRUE(fs::exists(desktop.Icon));

  std::ifstream entryFile(desktop.Entry);
  const std::string entry((std::istreambuf_iterator<char>(entryFile)), std::istreambuf_iterator<char>());
  // The quotes come from the space in the home folder's name.
  EXPECT_NE(entry.find("Exec=\"" + prog + "/vidmoor\" %F\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Categories=AudioVideo;Video;\n"), std::string::npos);
  EXPECT_NE(entry.find("video/mp4;"), std::string::npos);
  out.clear();
  EXPECT_EQ(vmtest::Run("desktop-file-validate " + Quote(desktop.Entry) + " 2>&1", &out), 0) << out;
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;

  vm::TIniKeyStore keys(data + "/Vidmoor/Registry.ini");
  EXPECT_EQ(keys.ReadString(vm::kUninstallKey, "InstallLocation", ""), prog);
  EXPECT_EQ(keys.ReadString(vm::kUninstallKey, "UninstallString", ""), prog + "/Uninstall");

  // The list names every file the install made, files before their folders.
  std::vector<std::string> lines;
  ASSERT_TRUE(vm::uninstall::ReadUninstallList(prog + "/Uninstall.txt", lines));
  std::set<std::string> listed;
  bool folderSeen = false;
  // The first line is not an entry and is skipped; a file appearing after any folder line fails
  // the order rule.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const vm::uninstall::TListEntry e = vm::uninstall::ParseEntry(lines[i]);
    if (e.Kind == vm::uninstall::TEntryKind::File) {
      EXPECT_FALSE(folderSeen) << lines[i] << " comes after a folder";
      listed.insert(e.Path);
    } else {
      folderSeen = true;
    }
  }
  // The desktop entry and icon lie outside the program folder, yet the list must name them too,
  // and nothing more.
  std::set<std::string> made = FilesUnder(prog);
  made.insert(desktop.Entry);
  made.insert(desktop.Icon);
  EXPECT_EQ(listed, made);
  EXPECT_EQ(lines.back(), "<DIR>" + prog);

  // The installed program runs from its own folder.
  out.clear();
  EXPECT_EQ(vmtest::Run(env + Quote(prog + "/vidmoor-cli") + " check 2>&1", &out), 0) << out;
  EXPECT_NE(out.find(prog + "/LibAV"), std::string::npos) << out;

  // Installing again over it keeps one list, with what an earlier version listed and left.
  std::ofstream(prog + "/data/older.dat") << "from an earlier version";
  std::ofstream(prog + "/Uninstall.txt", std::ios::app) << prog << "/data/older.dat\n";
  out.clear();
  ASSERT_EQ(CmakeInstall("--prefix " + Quote(prog), &out), 0) << out;
  std::vector<std::string> again;
  ASSERT_TRUE(vm::uninstall::ReadUninstallList(prog + "/Uninstall.txt", again));
  // The earlier version's file must survive the reinstall and come before the removal of its
  // folder; without it, the new list equals the first.
  const auto older = std::find(again.begin(), again.end(), prog + "/data/older.dat");
  ASSERT_NE(older, again.end());
  EXPECT_LT(older - again.begin(),
            std::find(again.begin(), again.end(), "<DIR>" + prog + "/data") - again.begin());
  again.erase(older);
  EXPECT_EQ(again, lines);

  Answers answers;
  NoView view;
  vm::uninstall::TUninstallRun run(UninstallSetup(prog), answers, view);
  ASSERT_TRUE(run.Start());
  // Removal runs only after Start has succeeded; the sole message shown must be the completion
  // text.
  run.Removal();
  EXPECT_EQ(answers.shown, std::vector<std::string>{vm::uninstall::kDoneText});
  EXPECT_FALSE(fs::exists(prog));
  EXPECT_FALSE(keys.KeyExists(vm::kUninstallKey));
  // Left: the key store file (without our key) and the user's standard folders, no file of ours.
  EXPECT_EQ(FilesUnder(home), std::set<std::string>{data + "/Vidmoor/Registry.ini"});
}

TEST_F(InstallTest, RefusesFoldersItMustNotTakeOver) {
  const std::string foreign = root + "foreign";
  fs::create_directories(foreign);
  std::ofstream(foreign + "/notes.txt") << "mine";
  struct Case {
    std::string prefix;
    std::string says;
  };
  // The cases are a folder holding someone else's file, the home folder itself, the root (which
  // holds home), and a folder inside the build's program folder.
  const std::vector<Case> cases = {
      {foreign, "holds no Vidmoor installation"},
      {home, "holds the home folder"},
      {"/", "holds the home folder"},
      {vmtest::ProgramDir() + "data/sub", "overlaps the build's program folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    vm::install::TInstallOptions options;
    options.SourceDir = vmtest::ProgramDir();
    options.Prefix = c.prefix;
    options.DataHome = data;
    options.HomeDir = home;
    options.IconFile = std::string(VM_SOURCE_DIR) + "data/desktop/vidmoor.svg";
    options.KeyStoreFile = root + "keys.ini";
    vm::install::TInstaller installer(options);
    EXPECT_FALSE(installer.Install());
    EXPECT_NE(installer.LastError().find(c.says), std::string::npos) << installer.LastError();
  }
  // No refused install may write the key store file or touch the foreign folder's contents.
  EXPECT_FALSE(fs::exists(root + "keys.ini"));
  EXPECT_EQ(FilesUnder(foreign), std::set<std::string>{foreign + "/notes.txt"});
}

TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscaped) {
  using vm::install::DesktopExecArgument;
  EXPECT_EQ(DesktopExecArgument("/opt/vidmoor/vidmoor"), "/opt/vidmoor/vidmoor");
  EXPECT_EQ(DesktopExecArgument("/a b/vidmoor"), "\"/a b/vidmoor\"");
  // Inside quotes, $ and " get a backslash, and that backslash is itself doubled by the desktop
  // entry's string escaping.
  EXPECT_EQ(DesktopExecArgument("/a$b/vid\"moor"), "\"/a\\\\$b/vid\\\\\"moor\"");
  // % is doubled because a single % starts a field code such as %F.
  EXPECT_EQ(DesktopExecArgument("/100%/vidmoor"), "/100%%/vidmoor");
}

}  // namespace
