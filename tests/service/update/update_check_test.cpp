/*
 * Exercises the update check end to end against the loopback HTTPS server. The fixture writes the
 * server's base address and a test key's public half into the folder's update settings, builds the
 * preferences and update windows, and connects them with InstallUpdateCheck. That call's message
 * callback records each message rather than showing it and returns answer_, and a recording shell
 * captures any link opened. UpdateNow clicks the preferences button, then asserts the button is
 * enabled again and the wait cursor is gone, so every path has to restore both. Cases cover
 * version comparison, failure messages depending on visibility, signed file lists and their
 * installation, the weekly automatic check and refusing links that are not https.
 */
#include "service/update/update_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/fake_shell.h"
#include "service/preferences_window.h"
#include "service/update/update_hookup.h"
#include "service/update/update_list.h"
#include "service/update/update_schedule.h"
#include "service/update/update_settings.h"
#include "service/update/update_texts.h"
#include "service/update/update_window.h"
#include "support/scoped_environment.h"
#include "support/test_paths.h"
#include "test_server.h"
#include "update_test_support.h"

namespace {

// The description is fetched from this path under the configured server, and its signature from
// the same path with ".sig" added.
constexpr char kUpPath[] = "/update/vidmoor/up.txt";

// One message as the callback received it.
struct Asked {
  vm::TUpdateMessageKind kind;
  std::string text;
  bool okCancel;
  bool busy;  // "Update Now" was off and the hourglass on while it showed
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::UpdateTestApp();
    server_ = std::make_unique<vmtest::TestHttpsServer>();  // after the application
    dir_ = vmtest::ScratchDir("update-check");
    ASSERT_TRUE(server_->Listening());
    // The server's address and the test key's public half are stored in the update settings in
    // dir_. That is where the check finds where to fetch from and which signatures to accept.
    vm::TUpdateSettings(dir_).SetServer(server_->Base());
    vm::TUpdateSettings(dir_).SetPublicKey(key_.PublicHex());
    prefs_ = std::make_unique<vm::TForm_Preferences>(vm::TSetupIni(dir_));
    update_ = std::make_unique<vm::TForm_Update>(dir_);
    check_ = vm::InstallUpdateCheck(
        *prefs_, *update_, [this](vm::TUpdateMessageKind kind, const std::string& text, bool okCancel) {
          // Records whether the check was still marked busy while the message was up: Update Now
          // disabled and the wait cursor overriding.
          const bool busy = !prefs_->UpdateNowEnabled() && QApplication::overrideCursor() &&
                            QApplication::overrideCursor()->shape() == Qt::WaitCursor;
          asked_.push_back({kind, text, okCancel, busy});
          // The answer to an OK/Cancel question, true meaning OK.
          return answer_;
        });
    shell_ = std::make_shared<vmtest::RecordingShell>();
    // The recording shell replaces the real one, so an opened link is only recorded; TearDown
    // removes it.
    vm::SetShell(shell_);
  }
  void TearDown() override { vm::SetShell(nullptr); }

  void Serve(const std::string& description) {
    vmtest::TestResponse r;
    r.body = QByteArray::fromStdString(description);
    server_->Set(kUpPath, r);
  }
  // The description with its signature by `key`.
  void ServeSigned(const std::string& description, const vmtest::SigningKey& key) {
    Serve(description);
    vmtest::TestResponse sig;
    // The signature covers the exact description bytes, so serving any other text under kUpPath
    // invalidates it.
    sig.body = key.Sign(QByteArray::fromStdString(description));
    server_->Set(QString(kUpPath) + ".sig", sig);
  }
  // A description entry for a file served at `path`.
  std::string Entry(const QString& path, const QByteArray& data, const std::string& folderLine = "12345678") {
    vmtest::TestResponse r;
    r.body = data;
    server_->Set(path, r);
    // Described derives the entry's address, size and SHA-256 from the data. The returned text is
    // three lines: the address, the folder line, then the size and hash.
    const vm::TUpdateFile f = vmtest::Described(server_->Base() + path.toStdString(), folderLine, data);
    return f.Address + "\n" + folderLine + "\n" + std::to_string(f.Size) + " " + f.Sha256 + "\n";
  }
  // "Update Now", then the state every path must leave behind.
  void UpdateNow() {
    // Clicking runs the whole check, including any messages, before click() returns, so the checks
    // below see the final state.
    prefs_->findChild<QPushButton*>("Button_now")->click();
    EXPECT_TRUE(prefs_->UpdateNowEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }

  std::string dir_;
  vmtest::SigningKey key_;
  std::unique_ptr<vmtest::TestHttpsServer> server_;
  std::unique_ptr<vm::TForm_Preferences> prefs_;
  std::unique_ptr<vm::TForm_Update> update_;
  std::shared_ptr<vm::TUpdateCheck> check_;
  std::shared_ptr<vmtest::RecordingShell> shell_;
  std::vector<Asked> asked_;
  bool answer_ = true;
};

TEST_F(UpdateCheckTest, SameVersionIsNoUpdateAndANewerOneIsOffered) {
  Serve("2.0\nSame as yours\n<link>https://vidmoor.example/x\n<download>\n");
  prefs_->show();
  UpdateNow();
  ASSERT_EQ(asked_.size(), 1u);
  // A description of version 2.0 produces the no-updates message, shown while the check is still
  // busy.
  EXPECT_EQ(asked_[0].text, vm::kUpdateNoUpdates);
  EXPECT_EQ(asked_[0].kind, vm::TUpdateMessageKind::Information);
  EXPECT_TRUE(asked_[0].busy);

  asked_.clear();
  Serve("2.01\nVersion 2.01 is out.\n<link>https://vidmoor.example/new\n<download>\n");
  UpdateNow();
  ASSERT_EQ(asked_.size(), 1u);
  // The offered text is the description line followed by a blank line.
  EXPECT_EQ(asked_[0].text, "Version 2.01 is out.\n\n");
  EXPECT_TRUE(asked_[0].okCancel);
  // With answer_ true, the OK answer opens the description's https link.
  EXPECT_EQ(shell_->opened, std::vector<std::string>{"https://vidmoor.example/new"});
}

TEST_F(UpdateCheckTest, CancelOpensNothing) {
  Serve("2.1\nNews\n<link>https://vidmoor.example/new\n<download>\n");
  // Declining the offer means the link is never handed to the shell.
  answer_ = false;
  UpdateNow();
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(shell_->opened.empty());
}

TEST_F(UpdateCheckTest, ALongDescriptionIsReadWhole) {
  const std::string message = std::string(3000, 'a') + "\nthe end of a long message\n";
  Serve("2.5\n" + message + "<link>https://vidmoor.example/long\n<download>\n");
  UpdateNow();
  ASSERT_EQ(asked_.size(), 1u);
  // All 3000 characters and the line after them reach the message, followed by the blank line.
  EXPECT_EQ(asked_[0].text, std::string(3000, 'a') + "\nthe end of a long message\n\n");
  EXPECT_EQ(shell_->opened, std::vector<std::string>{"https://vidmoor.example/long"});
}

TEST_F(UpdateCheckTest, FailuresAreToldOnlyWhenThePreferencesShow) {
  struct Case {
    const char* why;
    std::function<void()> serve;
    const char* shown;  // with the window showing
    bool hidden;        // told when it is not showing too
  };
  const std::vector<Case> cases = {
      {"missing",
       [this] {
         // Braces fill TestResponse's first two fields, the status and the body.
         server_->Set(kUpPath, {404, "gone"});
       },
       vm::kUpdateNoConnection, false},
      {"plain http redirect", [this] { server_->Redirect(kUpPath, "http://127.0.0.1:1/up.txt"); },
       vm::kUpdateNoConnection, false},
      {"not newer", [this] { Serve("1.0\nold\n<download>\n"); }, vm::kUpdateNoUpdates, false},
      {"nothing to offer", [this] { Serve("3.0\nno marker\n"); }, nullptr, false},
      {"broken list", [this] { Serve("3.0\nm\n<download>\n"); }, vm::kUpdateServerUnavailable, true},
      {"gigabytes", [this] { Serve("3.0\n" + std::string(400 * 1024, 'x')); }, vm::kUpdateServerUnavailable,
       true},
      {"gigabytes without a length",
       [this] {
         vmtest::TestResponse r;
         r.body = QByteArray(400 * 1024, 'x');
         r.sendLength = false;
         server_->Set(kUpPath, r);
       },
       vm::kUpdateServerUnavailable, true},
  };
  for (const Case& c : cases) {
    c.serve();
    for (bool showing : {true, false}) {
      asked_.clear();
      prefs_->setVisible(showing);
      UpdateNow();
      // A message is expected when the case has one, and either the window shows or the case is
      // also reported while hidden. For example, "missing" while hidden gives no message, but
      // "broken list" while hidden still gives one.
      const bool told = c.shown && (showing || c.hidden);
      ASSERT_EQ(asked_.size(), told ? 1u : 0u) << c.why << (showing ? " showing" : " hidden");
      if (told) {
        EXPECT_EQ(asked_[0].text, c.shown) << c.why;
      }
    }
  }
}

TEST_F(UpdateCheckTest, AnOfferOfFilesFillsTheUpdateWindowsLists) {
  // No <end>: the list ends with the text. The files are not there, so the download stops.
  const std::string hash = " " + std::string(64, '0');
  ServeSigned("2.1\nGet it\n<download>\n" + server_->Base() + "/f/a.bin\n12345678\n3" + hash + "\n" +
                  server_->Base() + "/f/b.bin\n12345678\\data\\\n4" + hash,
              key_);
  UpdateNow();
  // Both entries are parsed even though the list ends with the text and has no end marker.
  ASSERT_EQ(update_->Files().size(), 2u);
  EXPECT_EQ(update_->Files()[1].Address, server_->Base() + "/f/b.bin");
  // The folder line is kept exactly as given, backslashes included.
  EXPECT_EQ(update_->Files()[1].FolderLine, "12345678\\data\\");
  EXPECT_EQ(update_->Files()[1].Size, 4u);
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[0].text, "Get it\n");
  EXPECT_EQ(asked_[1].text, vm::kUpdateNoConnection);
  // The failed download is reported without the busy marks, because the update window runs only
  // after the check has finished.
  EXPECT_FALSE(asked_[1].busy);  // the window runs after the check handed back
  EXPECT_EQ(update_->LastOutcome(), vm::TForm_Update::TOutcome::NoConnection);
}

TEST_F(UpdateCheckTest, TheAutomaticCheckRunsOnTheSeventhStartDayOfAWeek) {
  Serve("2.0\nsame\n<download>\n");
  const char* days[] = {"2026-04-01", "2026-04-02", "2026-04-03", "2026-04-04",
                        "2026-04-06", "2026-04-07", "2026-04-09"};
  for (const char* day : days) {
    // Only distinct days count. Seven of them, with gaps between, bring one fetch, and the day
    // count restarts at 0.
    check_->AutomaticCheck(1, true, day);
    check_->AutomaticCheck(1, true, day);  // a second start on one day counts once
  }
  EXPECT_EQ(server_->Requests.count(kUpPath), 1);
  EXPECT_EQ(vm::TSetupIni(dir_).DateCount(), 0);
  // The window is not showing, so the no-updates result is not told.
  EXPECT_TRUE(asked_.empty());  // not showing: "no updates" stays silent

  // Switched off: days are still counted, nothing is fetched.
  for (int d = 10; d < 17; ++d) check_->AutomaticCheck(1, false, "2026-04-" + std::to_string(d));
  EXPECT_EQ(server_->Requests.count(kUpPath), 1);
  EXPECT_EQ(vm::TSetupIni(dir_).DateCount(), 0);
}

TEST_F(UpdateCheckTest, OnlyTheMakersDescriptionOfANewerUpdateReachesTheWindow) {
  const std::string list = "<download>\n" + Entry("/f/format.dat", "the new catalogue");
  const std::string good = "2.1\nGet it\n" + list;
  std::string renamed = good;
  // Thirteen characters is the length of "/f/format.dat". Replacing them changes the described
  // file's address after the description was signed.
  renamed.replace(renamed.find("/f/format.dat"), 13, "/f/vidmoor");
  const vmtest::SigningKey stranger;
  struct Case {
    const char* why;
    std::function<void()> serve;
    const char* told;  // nullptr: the update is offered
  };
  const std::vector<Case> cases = {
      {"unsigned",
       [&] {
         Serve(good);
         // Serving a 404 for the signature leaves the description unsigned.
         server_->Set(QString(kUpPath) + ".sig", {404, "gone"});
       },
       vm::kUpdateNotSigned},
      {"another key", [&] { ServeSigned(good, stranger); }, vm::kUpdateNotSigned},
      {"a file renamed after signing",
       [&] {
         ServeSigned(good, key_);
         // The changed description replaces the signed one, but the old signature stays in place.
         Serve(renamed);
       },
       vm::kUpdateNotSigned},
      {"not newer than the last update",
       [&] {
         ServeSigned(good, key_);
         // An Update.dat recording version 2.1 makes a 2.1 description not newer.
         std::ofstream(dir_ + "Update.dat") << "vidmoor\n" << dir_ << "format.dat\n#version 2.1\n";
       },
       vm::kUpdateNotNewer},
      {"newer than the last update",
       [&] {
         // A 2.2 description signed by the right key is offered over a recorded 2.1.
         ServeSigned("2.2\nGet it\n" + list, key_);
         std::ofstream(dir_ + "Update.dat") << "vidmoor\n#version 2.1\n";
       },
       nullptr},
  };
  answer_ = false;  // the offer is declined: only whether it was made counts here
  for (const Case& c : cases) {
    asked_.clear();
    // Each case starts with no recorded update.
    std::filesystem::remove(dir_ + "Update.dat");
    c.serve();
    UpdateNow();
    ASSERT_EQ(asked_.size(), 1u) << c.why;
    EXPECT_EQ(asked_[0].text, c.told ? c.told : "Get it\n") << c.why;
  }
}

TEST_F(UpdateCheckTest, ASignedUpdateOfTwoFilesIsInstalledAndItsVersionKept) {
  // The second entry's folder line ends in data\, so its file goes to the data subfolder; <end>
  // closes the list.
  ServeSigned("2.1\nGet it\n<download>\n" + Entry("/f/format.dat", "the new catalogue") +
                  Entry("/f/skin.bin", "skin", "12345678\\data\\") + "<end>\n",
              key_);
  UpdateNow();
  // No updater program is present, yet both files are written and the version is recorded.
  EXPECT_EQ(update_->LastOutcome(), vm::TForm_Update::TOutcome::NoUpdater);
  EXPECT_EQ(vmtest::ReadWhole(dir_ + "format.dat"), "the new catalogue");
  EXPECT_EQ(vmtest::ReadWhole(dir_ + "data/skin.bin"), "skin");
  EXPECT_EQ(vm::LastUpdateVersion(dir_), "2.1");
  // The same description again is no longer newer than what is installed.
  asked_.clear();
  UpdateNow();
  ASSERT_EQ(asked_.size(), 1u);
  // Checking again against the same description now yields not newer, because 2.1 is recorded.
  EXPECT_EQ(asked_[0].text, vm::kUpdateNotNewer);
}

TEST_F(UpdateCheckTest, OnlyAnHttpsLinkIsOpened) {
  // A file link, a bare path, plain http and an https link with no host are each refused with the
  // same message, and none is opened.
  for (const char* link :
       {"file:///etc/passwd", "/usr/bin/xterm", "http://vidmoor.example/new", "https://"}) {
    asked_.clear();
    Serve(std::string("2.1\nNews\n<link>") + link + "\n<download>\n");
    UpdateNow();
    ASSERT_EQ(asked_.size(), 1u) << link;
    EXPECT_EQ(asked_[0].text, vm::kUpdateLinkRefused) << link;
  }
  EXPECT_TRUE(shell_->opened.empty());
}

}  // namespace

namespace {

// A system package is updated by the package manager: "Update Now" says so and asks no server.
TEST(UpdateCheckInstalled, UpdateNowNamesThePackageManager) {
  // Runs without the fixture, so no server exists to ask.
  vmtest::UpdateTestApp();
  const std::string scratch = vmtest::ScratchDir("update-installed");
  const std::string program = scratch + "program/";
  std::filesystem::create_directories(program);
  ::chmod(program.c_str(), 0555);
  // XDG_CONFIG_HOME points into the scratch folder for this test.
  vmtest::TScopedEnvironment env;
  env.Set("XDG_CONFIG_HOME", scratch + "config");
  // The read-only program folder is what marks this as a system package.
  vm::TForm_Preferences prefs{vm::TSetupIni(program)};
  vm::TForm_Update update(program);
  std::vector<std::string> told;
  const auto check =
      vm::InstallUpdateCheck(prefs, update, [&told](vm::TUpdateMessageKind, const std::string& text, bool) {
        told.push_back(text);
        return true;
      });
  // For such a package InstallUpdateCheck returns no check object, so no automatic check runs.
  EXPECT_EQ(check, nullptr);  // no automatic check either
  prefs.findChild<QPushButton*>("Button_now")->click();
  // Update Now only says that the package manager handles updates.
  EXPECT_EQ(told, std::vector<std::string>{vm::kUpdateByPackageManager});
  ::chmod(program.c_str(), 0755);
}

}  // namespace
