#include "service/update/update_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "service/setup_ini.h"
#include "service/update/update_schedule.h"
#include "service/update/update_settings.h"
#include "service/update/update_texts.h"
#include "support/test_paths.h"
#include "test_server.h"
#include "update_test_support.h"

namespace {

namespace fs = std::filesystem;
using TOutcome = vm::TForm_Update::TOutcome;

struct Asked {
  vm::TUpdateMessageKind kind;
  std::string text;
};

class UpdateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::UpdateTestApp();
    server_ = std::make_unique<vmtest::TestHttpsServer>();  // after the application
    dir_ = vmtest::ScratchDir("update-window") + "program/";
    fs::create_directories(dir_ + "data");
    std::ofstream(dir_ + "format.dat") << "the old catalogue";
    vm::TUpdateSettings(dir_).SetPublicKey(key_.PublicHex());
    vm::TSetupIni(dir_).SetDateCount(5);
    ASSERT_TRUE(server_->Listening());
    form_ = std::make_unique<vm::TForm_Update>(dir_);
    form_->SetOwnName("vidmoor");
    form_->SetEndProgram([this] { ++ended_; });
    form_->SetAsk([this](vm::TUpdateMessageKind kind, const std::string& text, bool) {
      asked_.push_back({kind, text});
      return answer_;
    });
  }

  // Publishes a file and its signature (of `signedData`, the file itself unless told).
  std::string Publish(const QString& path, const QByteArray& data, const QByteArray* signedData = nullptr) {
    vmtest::TestResponse file;
    file.body = data;
    server_->Set(path, file);
    vmtest::TestResponse sig;
    sig.body = key_.Sign(signedData ? *signedData : data);
    server_->Set(path + ".sig", sig);
    return server_->Base() + path.toStdString();
  }
  void Run(std::vector<vm::TUpdateFile> files) {
    form_->SetFiles(std::move(files));
    form_->exec();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const Asked& a : asked_) t.push_back(a.text);
    return t;
  }
  QString GaugeText() const { return form_->findChild<QProgressBar*>("Gauge1")->format(); }
  QString Counter() const { return form_->findChild<QLabel*>("Label1")->text(); }
  void ClickCancelSoon() {
    QMetaObject::invokeMethod(
        form_.get(), [this] { form_->findChild<QPushButton*>("bsSkinButton2")->click(); },
        Qt::QueuedConnection);
  }

  std::string dir_;
  vmtest::SigningKey key_;
  std::unique_ptr<vmtest::TestHttpsServer> server_;
  std::unique_ptr<vm::TForm_Update> form_;
  std::vector<Asked> asked_;
  bool answer_ = true;
  int ended_ = 0;
};

TEST_F(UpdateWindowTest, SignedFilesAreInstalledListedAndTheProgramGoesOnWithoutTheUpdater) {
  const QByteArray catalogue(300 * 1024, 'c');  // many blocks
  const std::string a = Publish("/files/format.dat", catalogue);
  const std::string b = Publish("/files/skin.bin", "new skin");
  Run({{a, "12345678"}, {b, "12345678\\data\\skins\\"}});

  EXPECT_EQ(form_->LastOutcome(), TOutcome::NoUpdater);
  EXPECT_EQ(Texts(), (std::vector<std::string>{vm::kUpdateFinished, vm::kUpdateNoUpdater}));
  EXPECT_EQ(vmtest::ReadWhole(dir_ + "format.dat"), catalogue.toStdString());
  EXPECT_EQ(vmtest::ReadWhole(dir_ + "data/skins/skin.bin"), "new skin");
  EXPECT_EQ(vmtest::ReadWhole(dir_ + "Update.dat"),
            "vidmoor\n" + dir_ + "format.dat\n" + dir_ + "data/skins/skin.bin\n");
  EXPECT_EQ(vm::TSetupIni(dir_).DateCount(), 0);
  EXPECT_EQ(vm::TSetupIni(dir_).Date(), vm::UpdateToday());
  EXPECT_EQ(Counter(), "[2/2]");
  EXPECT_EQ(GaugeText(), "100 %");
  EXPECT_EQ(ended_, 0);
  EXPECT_TRUE(form_->findChild<QPushButton*>("Button_OK")->isEnabled());
  // Nothing but the files, the list and the settings: no temporary files are left.
  for (const auto& [name, content] : vmtest::FolderState(dir_))
    EXPECT_TRUE(name == "format.dat" || name == "Update.dat" || name == "Setup.ini" ||
                name.rfind("data", 0) == 0)
        << name;
}

TEST_F(UpdateWindowTest, TheUpdaterIsStartedAndTheProgramEnds) {
  const std::string marker = dir_ + "upgrade-ran";
  {
    std::ofstream script(dir_ + "Upgrade");
    script << "#!/bin/sh\nhead -n 1 Update.dat > '" << marker << ".tmp' && mv '" << marker << ".tmp' '"
           << marker << "'\n";
  }
  fs::permissions(dir_ + "Upgrade", fs::perms::owner_all);
  Run({{Publish("/files/a.bin", "payload"), "12345678"}});
  EXPECT_EQ(form_->LastOutcome(), TOutcome::Finished);
  EXPECT_EQ(Texts(), std::vector<std::string>{vm::kUpdateFinished});
  EXPECT_EQ(ended_, 1);
  // The updater runs on its own; give it a moment to leave its mark.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) QThread::msleep(50);
  EXPECT_EQ(vmtest::ReadWhole(marker), "vidmoor\n");
}

TEST_F(UpdateWindowTest, WhatIsNotTheMakersCompleteFileLeavesTheProgramFolderAlone) {
  const QByteArray good = "the new catalogue";
  const QByteArray other = "something else";
  struct Case {
    const char* why;
    std::function<vm::TUpdateFile()> offer;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"bad signature",
       [&] {
         return vm::TUpdateFile{Publish("/bad/format.dat", good, &other), "12345678"};
       },
       vm::kUpdateDownloadError},
      {"no signature",
       [&] {
         const std::string address = Publish("/nosig/format.dat", good);
         server_->Set("/nosig/format.dat.sig", {404, "gone"});
         return vm::TUpdateFile{address, "12345678"};
       },
       vm::kUpdateDownloadError},
      {"truncated",
       [&] {
         const std::string address = Publish("/short/format.dat", good);
         vmtest::TestResponse r;
         r.body = good.left(5);
         r.announced = good.size();
         server_->Set("/short/format.dat", r);
         return vm::TUpdateFile{address, "12345678"};
       },
       vm::kUpdateDownloadError},
      {"longer than announced",
       [&] {
         const std::string address = Publish("/long/format.dat", good);
         vmtest::TestResponse r;
         r.body = good + good;
         r.announced = good.size() + 3;
         server_->Set("/long/format.dat", r);
         return vm::TUpdateFile{address, "12345678"};
       },
       vm::kUpdateDownloadError},
      {"folder leads out",
       [&] {
         return vm::TUpdateFile{Publish("/up/format.dat", good), "12345678\\..\\..\\"};
       },
       vm::kUpdateDownloadError},
      {"redirect to plain http",
       [&] {
         const std::string address = Publish("/moved/format.dat", good);
         server_->Redirect("/moved/format.dat", "http://127.0.0.1:" + address.substr(address.rfind(':') + 1));
         return vm::TUpdateFile{address, "12345678"};
       },
       vm::kUpdateDownloadError},
      {"plain http address",
       [&] {
         return vm::TUpdateFile{"http://127.0.0.1:1/format.dat", "12345678"};
       },
       vm::kUpdateDownloadError},
      {"no length",
       [&] {
         const std::string address = Publish("/nolength/format.dat", good);
         vmtest::TestResponse r;
         r.body = good;
         r.sendLength = false;
         server_->Set("/nolength/format.dat", r);
         return vm::TUpdateFile{address, "12345678"};
       },
       vm::kUpdateNoConnection},
  };
  const auto before = vmtest::FolderState(dir_);
  for (const Case& c : cases) {
    asked_.clear();
    // A good file first: it stays, the bad one after it replaces nothing.
    const std::string first = Publish("/ok/first.bin", "first");
    Run({{first, "12345678"}, c.offer()});
    EXPECT_EQ(Texts(), std::vector<std::string>{c.message}) << c.why;
    EXPECT_EQ(vmtest::ReadWhole(dir_ + "format.dat"), "the old catalogue") << c.why;
    EXPECT_FALSE(fs::exists(dir_ + "Update.dat")) << c.why;
    EXPECT_EQ(ended_, 0) << c.why;
    fs::remove(dir_ + "first.bin");
    EXPECT_EQ(vmtest::FolderState(dir_), before) << c.why;
  }
}

TEST_F(UpdateWindowTest, ALineThatLeadsOutWritesNothingAtAll) {
  const auto before = vmtest::FolderState(dir_);
  Run({{Publish("/ok/first.bin", "first"), "12345678"},
       {Publish("/x/evil.bin", "evil"), "12345678C:\\Windows\\"}});
  EXPECT_EQ(Texts(), std::vector<std::string>{vm::kUpdateDownloadError});
  EXPECT_EQ(vmtest::FolderState(dir_), before);
  EXPECT_FALSE(server_->Requests.contains("/ok/first.bin"));
}

TEST_F(UpdateWindowTest, CancelBeforeTheFirstBlockClosesWithoutTheQuestion) {
  vmtest::TestResponse stalled;
  stalled.announced = 1000;
  stalled.keepOpen = true;
  server_->Set("/slow/format.dat", stalled);
  server_->OnRequest = [this](const QString& path) {
    if (path == "/slow/format.dat") ClickCancelSoon();
  };
  const auto before = vmtest::FolderState(dir_);
  Run({{server_->Base() + "/slow/format.dat", "12345678"}});
  EXPECT_EQ(form_->LastOutcome(), TOutcome::Cancelled);
  EXPECT_TRUE(asked_.empty());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(vmtest::FolderState(dir_), before);
}

TEST_F(UpdateWindowTest, CancelAfterDataHasArrivedAsksFirst) {
  vmtest::TestResponse stalled;
  stalled.body = QByteArray(100, 'p');
  stalled.announced = 1000;
  stalled.keepOpen = true;
  server_->Set("/slow/format.dat", stalled);
  bool clicked = false;
  QObject::connect(form_.get(), &vm::TForm_Update::GaugeChanged, form_.get(), [&](qint64 value) {
    if (value > 0 && !clicked) {
      clicked = true;
      ClickCancelSoon();
    }
  });
  const auto before = vmtest::FolderState(dir_);
  Run({{server_->Base() + "/slow/format.dat", "12345678"}});
  EXPECT_EQ(form_->LastOutcome(), TOutcome::Cancelled);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].text, vm::kUpdateCancelQuestion);
  EXPECT_EQ(asked_[0].kind, vm::TUpdateMessageKind::Warning);
  EXPECT_EQ(form_->GaugeValue(), 100);
  EXPECT_EQ(GaugeText(), "10 %");
  EXPECT_EQ(vmtest::FolderState(dir_), before);
}

}  // namespace
