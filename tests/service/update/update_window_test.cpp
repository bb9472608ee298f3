/*
 * Runs the update window TForm_Update against a local HTTPS test server. Each test publishes files
 * with their description entries, hands them to the window with a version, and runs it modally
 * until it closes. The fixture's ask callback records every message instead of showing it, and the
 * end-program callback is counted. Tests then check the outcome, the texts, the program folder and
 * the settings: a failing file anywhere must leave the whole folder as it was.
 */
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
#include "service/update/update_list.h"
#include "service/update/update_schedule.h"
#include "service/update/update_settings.h"
#include "service/update/update_texts.h"
#include "support/test_paths.h"
#include "test_server.h"
#include "update_test_support.h"

namespace {

namespace fs = std::filesystem;
using TOutcome = vm::TForm_Update::TOutcome;

// One message the window asked to show, with its kind.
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
    // A count above zero, so a successful update's reset of the count to 0 can be seen.
    vm::TSetupIni(dir_).SetDateCount(5);
    ASSERT_TRUE(server_->Listening());
    form_ = std::make_unique<vm::TForm_Update>(dir_);
    form_->SetOwnName("vidmoor");
    form_->SetEndProgram([this] { ++ended_; });
    // Records each message and returns answer_, which stays true in these tests, so every question
    // is answered yes.
    form_->SetAsk([this](vm::TUpdateMessageKind kind, const std::string& text, bool) {
      asked_.push_back({kind, text});
      return answer_;
    });
  }

  // Publishes a file; the description's entry for it, with the size and hash of
  // `described` (the file itself unless told).
  vm::TUpdateFile Publish(const QString& path, const QByteArray& data,
                          const std::string& folderLine = "12345678", const QByteArray* described = nullptr) {
    vmtest::TestResponse file;
    file.body = data;
    server_->Set(path, file);
    // The size and hash come from `described` when it is given, so a case can serve bytes other
    // than those the entry promises.
    return vmtest::Described(server_->Base() + path.toStdString(), folderLine, described ? *described : data);
  }
  void Run(std::vector<vm::TUpdateFile> files, const std::string& version = "2.1") {
    form_->SetFiles(std::move(files));
    form_->SetVersion(version);
    // exec returns only when the window closes, so everything after Run sees the update as
    // finished.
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
  std::unique_ptr<vmtest::TestHttpsServer> server_;
  std::unique_ptr<vm::TForm_Update> form_;
  std::vector<Asked> asked_;
  bool answer_ = true;
  int ended_ = 0;
};

TEST_F(UpdateWindowTest, SignedFilesAreInstalledListedAndTheProgramGoesOnWithoutTheUpdater) {
  // 300 KiB arrives in many blocks, so the file is written and hashed piece by piece.
  const QByteArray catalogue(300 * 1024, 'c');  // many blocks
  Run({Publish("/files/format.dat", catalogue),
       Publish("/files/skin.bin", "new skin", "12345678\\data\\skins\\")});

  // No updater came with these files, so the finished message is followed by the no-updater one,
  // and the program is not ended.
  EXPECT_EQ(form_->LastOutcome(), TOutcome::NoUpdater);
  EXPECT_EQ(Texts(), (std::vector<std::string>{vm::kUpdateFinished, vm::kUpdateNoUpdater}));
  EXPECT_EQ(vmtest::ReadWhole(dir_ + "format.dat"), catalogue.toStdString());
  EXPECT_EQ(vmtest::ReadWhole(dir_ + "data/skins/skin.bin"), "new skin");
  // Update.dat holds the own name set in SetUp, each installed path in order, and a version line,
  // which LastUpdateVersion reads back.
  EXPECT_EQ(vmtest::ReadWhole(dir_ + "Update.dat"),
            "vidmoor\n" + dir_ + "format.dat\n" + dir_ + "data/skins/skin.bin\n#version 2.1\n");
  EXPECT_EQ(vm::LastUpdateVersion(dir_), "2.1");
  // A successful run resets the day count to 0 and stores today as the date.
  EXPECT_EQ(vm::TSetupIni(dir_).DateCount(), 0);
  EXPECT_EQ(vm::TSetupIni(dir_).Date(), vm::UpdateToday());
  // The counter shows the last file's number out of the total, and the gauge is full.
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

TEST_F(UpdateWindowTest, OnlyTheUpdaterThatCameWithTheUpdateIsStarted) {
  const std::string marker = dir_ + "upgrade-ran";
  // The script copies Update.dat's first line through a relative path, so the marker proves it ran
  // in the program folder after the list was written. Writing to a temporary name and then using
  // mv means the marker never appears half written.
  const QByteArray script = QByteArray::fromStdString("#!/bin/sh\nhead -n 1 Update.dat > '" + marker +
                                                      ".tmp' && mv '" + marker + ".tmp' '" + marker + "'\n");
  // One left beside the program is not the maker's: the files go in, it is not run.
  std::ofstream(dir_ + "Upgrade") << script.toStdString();
  fs::permissions(dir_ + "Upgrade", fs::perms::owner_all);
  Run({Publish("/files/a.bin", "payload")});
  EXPECT_EQ(form_->LastOutcome(), TOutcome::NoUpdater);
  EXPECT_EQ(ended_, 0);
  EXPECT_EQ(vmtest::ReadWhole(dir_ + "a.bin"), "payload");

  asked_.clear();
  fs::remove(dir_ + "Upgrade");
  // Delivered with the update itself, Upgrade is installed and started: the outcome is Finished,
  // only the finished message is shown, and the program is asked to end once.
  Run({Publish("/files/a.bin", "payload 2"), Publish("/files/Upgrade", script)}, "2.2");
  EXPECT_EQ(form_->LastOutcome(), TOutcome::Finished);
  EXPECT_EQ(Texts(), std::vector<std::string>{vm::kUpdateFinished});
  EXPECT_EQ(ended_, 1);
  // The updater runs on its own; give it a moment to leave its mark.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) QThread::msleep(50);
  EXPECT_EQ(vmtest::ReadWhole(marker), "vidmoor\n");
}

TEST_F(UpdateWindowTest, WhatIsNotTheDescribedFileLeavesTheProgramFolderAlone) {
  const QByteArray good = "the new skin";
  // A dangling link, as LibAV/ holds once the system library it names is gone.
  fs::create_directories(dir_ + "LibAV");
  fs::create_symlink(dir_ + "../gone/libgone.so", dir_ + "LibAV/libgone.so");
  struct Case {
    const char* why;
    std::function<vm::TUpdateFile()> offer;
    const char* message;
  };
  // Each case offers a file that must not be installed, and names the one message it must produce.
  const std::vector<Case> cases = {
      {"another signed file under this name",
       [&] {
         const QByteArray uninstaller = "the maker's Uninstall program";
         // The bytes served differ from the described `good`, in size as well.
         return Publish("/cross/skin.bin", uninstaller, "12345678", &good);
       },
       vm::kUpdateDownloadError},
      {"same size, other content",
       [&] {
         const QByteArray other = "THE NEW SKIN";
         // Same length as `good` but different bytes, so only the hash can tell them apart.
         return Publish("/other/skin.bin", other, "12345678", &good);
       },
       vm::kUpdateDownloadError},
      {"truncated",
       [&] {
         const vm::TUpdateFile file = Publish("/short/skin.bin", good);
         vmtest::TestResponse r;
         r.body = good.left(5);
         // The header announces the full length, but only five bytes are sent.
         r.announced = good.size();
         server_->Set("/short/skin.bin", r);
         return file;
       },
       vm::kUpdateDownloadError},
      {"longer than announced",
       [&] {
         const vm::TUpdateFile file = Publish("/long/skin.bin", good);
         vmtest::TestResponse r;
         r.body = good + good;
         // Twice the bytes are sent, against a header only three bytes above `good`.
         r.announced = good.size() + 3;
         server_->Set("/long/skin.bin", r);
         return file;
       },
       vm::kUpdateDownloadError},
      {"larger than described",
       [&] {
         const vm::TUpdateFile file = Publish("/huge/skin.bin", good);
         vmtest::TestResponse r;
         // 2 MiB is sent against a described size of a few bytes.
         r.body = QByteArray(2 * 1024 * 1024, 'h');
         server_->Set("/huge/skin.bin", r);
         return file;
       },
       vm::kUpdateDownloadError},
      {"compressed on the way",
       [&] {
         const vm::TUpdateFile file = Publish("/gzip/skin.bin", good);
         vmtest::TestResponse r;
         r.body = qCompress(good);
         // A body encoded on the way gets its own message, kUpdateCompressed, not the download
         // error.
         r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
         server_->Set("/gzip/skin.bin", r);
         return file;
       },
       vm::kUpdateCompressed},
      {"dangling link in the program folder",
       [&] { return Publish("/link/libgone.so", good, "12345678LibAV\\"); }, vm::kUpdateDownloadError},
      {"folder leads out", [&] { return Publish("/up/skin.bin", good, "12345678\\..\\..\\"); },
       vm::kUpdateDownloadError},
      {"redirect to plain http",
       [&] {
         const vm::TUpdateFile file = Publish("/moved/skin.bin", good);
         // The redirect keeps the host and port but switches to http, and the download fails with
         // the download error.
         server_->Redirect("/moved/skin.bin",
                           "http://127.0.0.1:" + file.Address.substr(file.Address.rfind(':') + 1));
         return file;
       },
       vm::kUpdateDownloadError},
      {"plain http address",
       [&] {
         vm::TUpdateFile file = Publish("/plain/skin.bin", good);
         // A plain http address is refused with the download error, not the connection error.
         file.Address = "http://127.0.0.1:1/skin.bin";
         return file;
       },
       vm::kUpdateDownloadError},
      {"no length",
       [&] {
         const vm::TUpdateFile file = Publish("/nolength/skin.bin", good);
         vmtest::TestResponse r;
         r.body = good;
         // With no length sent, the window reports no connection instead of the download error.
         r.sendLength = false;
         server_->Set("/nolength/skin.bin", r);
         return file;
       },
       vm::kUpdateNoConnection},
  };
  // Taken once, so every case is compared with the same starting folder, dangling link included.
  const auto before = vmtest::FolderState(dir_);
  for (const Case& c : cases) {
    asked_.clear();
    // A good file first: it waits for the second and goes nowhere when that one fails.
    Run({Publish("/ok/format.dat", "the new catalogue"), c.offer()});
    EXPECT_EQ(Texts(), std::vector<std::string>{c.message}) << c.why;
    // The good first file was fetched but never put in place.
    EXPECT_EQ(vmtest::ReadWhole(dir_ + "format.dat"), "the old catalogue") << c.why;
    EXPECT_EQ(ended_, 0) << c.why;
    EXPECT_EQ(vmtest::FolderState(dir_), before) << c.why;
  }
  // Nothing was written through the dangling link, so its target still does not exist.
  EXPECT_FALSE(fs::exists(dir_ + "../gone"));
}

TEST_F(UpdateWindowTest, ALineThatLeadsOutWritesNothingAtAll) {
  const auto before = vmtest::FolderState(dir_);
  // The second file's folder line names a drive, so it is refused.
  Run({Publish("/ok/first.bin", "first"), Publish("/x/evil.bin", "evil", "12345678C:\\Windows\\")});
  EXPECT_EQ(Texts(), std::vector<std::string>{vm::kUpdateDownloadError});
  EXPECT_EQ(vmtest::FolderState(dir_), before);
  // Every folder line is checked before any download starts, so even the good first file is never
  // requested.
  EXPECT_FALSE(server_->Requests.contains("/ok/first.bin"));
}

TEST_F(UpdateWindowTest, CancelBeforeTheFirstBlockClosesWithoutTheQuestion) {
  // Announces 1000 bytes, sends none and keeps the connection open, so the download stalls before
  // its first block.
  vmtest::TestResponse stalled;
  stalled.announced = 1000;
  stalled.keepOpen = true;
  server_->Set("/slow/format.dat", stalled);
  server_->OnRequest = [this](const QString& path) {
    // Cancels as soon as the request arrives, before any data.
    if (path == "/slow/format.dat") ClickCancelSoon();
  };
  const auto before = vmtest::FolderState(dir_);
  Run({vmtest::Described(server_->Base() + "/slow/format.dat", "12345678", QByteArray(1000, 'p'))});
  EXPECT_EQ(form_->LastOutcome(), TOutcome::Cancelled);
  // With nothing received, cancelling closes the window without asking.
  EXPECT_TRUE(asked_.empty());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(vmtest::FolderState(dir_), before);
}

TEST_F(UpdateWindowTest, CancelAfterDataHasArrivedAsksFirst) {
  vmtest::TestResponse stalled;
  // 100 of the 1000 announced bytes arrive, then the connection stalls.
  stalled.body = QByteArray(100, 'p');
  stalled.announced = 1000;
  stalled.keepOpen = true;
  server_->Set("/slow/format.dat", stalled);
  bool clicked = false;
  QObject::connect(form_.get(), &vm::TForm_Update::GaugeChanged, form_.get(), [&](qint64 value) {
    // Clicks only on the first gauge change that carries data; later changes do nothing.
    if (value > 0 && !clicked) {
      clicked = true;
      ClickCancelSoon();
    }
  });
  const auto before = vmtest::FolderState(dir_);
  Run({vmtest::Described(server_->Base() + "/slow/format.dat", "12345678", QByteArray(1000, 'p'))});
  EXPECT_EQ(form_->LastOutcome(), TOutcome::Cancelled);
  ASSERT_EQ(asked_.size(), 1u);
  // The question is asked as a warning, and answer_ being true lets the cancel go through.
  EXPECT_EQ(asked_[0].text, vm::kUpdateCancelQuestion);
  EXPECT_EQ(asked_[0].kind, vm::TUpdateMessageKind::Warning);
  EXPECT_EQ(form_->GaugeValue(), 100);
  // The gauge stays at the 100 bytes received, which shows as 10 % of 1000, and nothing reaches
  // the program folder.
  EXPECT_EQ(GaugeText(), "10 %");
  EXPECT_EQ(vmtest::FolderState(dir_), before);
}

}  // namespace
