#include "service/update/update_check.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <memory>
#include <vector>

#include "platform/fake_shell.h"
#include "service/preferences_window.h"
#include "service/update/update_hookup.h"
#include "service/update/update_schedule.h"
#include "service/update/update_settings.h"
#include "service/update/update_texts.h"
#include "service/update/update_window.h"
#include "support/test_paths.h"
#include "test_server.h"
#include "update_test_support.h"

namespace {

constexpr char kUpPath[] = "/update/vidmoor/up.txt";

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
    vm::TUpdateSettings(dir_).SetServer(server_->Base());
    prefs_ = std::make_unique<vm::TForm_Preferences>(vm::TSetupIni(dir_));
    update_ = std::make_unique<vm::TForm_Update>(dir_);
    check_ = vm::InstallUpdateCheck(
        *prefs_, *update_, [this](vm::TUpdateMessageKind kind, const std::string& text, bool okCancel) {
          const bool busy = !prefs_->UpdateNowEnabled() && QApplication::overrideCursor() &&
                            QApplication::overrideCursor()->shape() == Qt::WaitCursor;
          asked_.push_back({kind, text, okCancel, busy});
          return answer_;
        });
    shell_ = std::make_shared<vmtest::RecordingShell>();
    vm::SetShell(shell_);
  }
  void TearDown() override { vm::SetShell(nullptr); }

  void Serve(const std::string& description) {
    vmtest::TestResponse r;
    r.body = QByteArray::fromStdString(description);
    server_->Set(kUpPath, r);
  }
  // "Update Now", then the state every path must leave behind.
  void UpdateNow() {
    prefs_->findChild<QPushButton*>("Button_now")->click();
    EXPECT_TRUE(prefs_->UpdateNowEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }

  std::string dir_;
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
  EXPECT_EQ(asked_[0].text, vm::kUpdateNoUpdates);
  EXPECT_EQ(asked_[0].kind, vm::TUpdateMessageKind::Information);
  EXPECT_TRUE(asked_[0].busy);

  asked_.clear();
  Serve("2.01\nVersion 2.01 is out.\n<link>https://vidmoor.example/new\n<download>\n");
  UpdateNow();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].text, "Version 2.01 is out.\n\n");
  EXPECT_TRUE(asked_[0].okCancel);
  EXPECT_EQ(shell_->opened, std::vector<std::string>{"https://vidmoor.example/new"});
}

TEST_F(UpdateCheckTest, CancelOpensNothing) {
  Serve("2.1\nNews\n<link>https://vidmoor.example/new\n<download>\n");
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
  Serve("2.1\nGet it\n<download>\n" + server_->Base() + "/f/a.bin\n12345678\n" + server_->Base() +
        "/f/b.bin\n12345678\\data\\");
  UpdateNow();
  ASSERT_EQ(update_->Files().size(), 2u);
  EXPECT_EQ(update_->Files()[1].Address, server_->Base() + "/f/b.bin");
  EXPECT_EQ(update_->Files()[1].FolderLine, "12345678\\data\\");
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[0].text, "Get it\n");
  EXPECT_EQ(asked_[1].text, vm::kUpdateNoConnection);
  EXPECT_FALSE(asked_[1].busy);  // the window runs after the check handed back
  EXPECT_EQ(update_->LastOutcome(), vm::TForm_Update::TOutcome::NoConnection);
}

TEST_F(UpdateCheckTest, TheAutomaticCheckRunsOnTheSeventhStartDayOfAWeek) {
  Serve("2.0\nsame\n<download>\n");
  const char* days[] = {"2026-04-01", "2026-04-02", "2026-04-03", "2026-04-04",
                        "2026-04-06", "2026-04-07", "2026-04-09"};
  for (const char* day : days) {
    check_->AutomaticCheck(1, true, day);
    check_->AutomaticCheck(1, true, day);  // a second start on one day counts once
  }
  EXPECT_EQ(server_->Requests.count(kUpPath), 1);
  EXPECT_EQ(vm::TSetupIni(dir_).DateCount(), 0);
  EXPECT_TRUE(asked_.empty());  // not showing: "no updates" stays silent

  // Switched off: days are still counted, nothing is fetched.
  for (int d = 10; d < 17; ++d) check_->AutomaticCheck(1, false, "2026-04-" + std::to_string(d));
  EXPECT_EQ(server_->Requests.count(kUpPath), 1);
  EXPECT_EQ(vm::TSetupIni(dir_).DateCount(), 0);
}

}  // namespace
