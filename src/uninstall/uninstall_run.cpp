/*
 * Carries out the uninstall in two steps. Start asks the question, only under the name Uninstall,
 * and reads the list. Removal takes the single-instance lock, deletes the stored key, removes each
 * line after the header through the guard while updating the view, then shows the last message and
 * opens the product page. error_, declined_ and running_ tell the caller why it ended.
 */
#include "uninstall/uninstall_run.h"

#include "common/program_dir.h"
#include "uninstall/desktop_files.h"
#include "uninstall/uninstall_list.h"

namespace vm::uninstall {

TUninstallSetup TUninstallSetup::ForThisProgram() {
  TUninstallSetup setup;
  setup.OwnPath = TSingleInstance::ExecutablePath().toStdString();
  setup.ProgramDir = vm::ProgramDir();
  // Without a '/', rfind gives npos and npos + 1 wraps to 0, so the whole path becomes the name.
  setup.OwnName = setup.OwnPath.substr(setup.OwnPath.rfind('/') + 1);
  setup.DesktopFiles = TDesktopFiles::In(XdgDataHome()).All();
  setup.HomeDir = uninstall::HomeDir();
  setup.Keys = std::make_shared<TIniKeyStore>();
  setup.Shell = std::make_shared<TDesktopShell>();
  setup.LockFolder = TSingleInstance::DefaultFolder().toStdString();
  return setup;
}

TUninstallRun::TUninstallRun(TUninstallSetup setup, TUninstallMessages& messages, TUninstallView& view)
    : setup_(std::move(setup)),
      messages_(messages),
      view_(view),
      programDir_(IncludeTrailingSlash(setup_.ProgramDir)),
      guard_(setup_.ProgramDir, setup_.DesktopFiles, setup_.HomeDir) {}

TUninstallRun::~TUninstallRun() = default;

bool TUninstallRun::Start() {
  error_ = false;
  running_ = false;
  if (setup_.OwnName == kProgramName && !messages_.Ask(kTipCaption, kQuestionText)) {
    error_ = true;
    declined_ = true;
    return false;
  }
  if (!ReadUninstallList(programDir_ + kListFileName, lines_)) {
    error_ = true;
    messages_.Show(TMessageKind::Plain, kAppTitle, kListErrorText);
    return false;
  }
  return true;
}

void TUninstallRun::Removal() {
  lock_ = std::make_unique<TSingleInstance>(kInstanceName, QString::fromStdString(setup_.OwnPath),
                                            QString::fromStdString(setup_.LockFolder));
  // A lock that cannot be acquired is taken as Vidmoor running, and nothing is removed.
  if (!lock_->Acquire()) {
    lock_.reset();
    running_ = true;
  }
  if (running_) {
    messages_.Show(TMessageKind::Error, kTipCaption, kRunningText);
    return;
  }
  if (error_) return;
  const int count = static_cast<int>(lines_.size());
  // One step per line after the header; a header-only list gives 1..0, which the view has to
  // handle.
  view_.SetProgressRange(1, count - 1);
  view_.SetProgress(0);
  view_.Pause(200);
  // A key that cannot go does not stop the files from going.
  if (setup_.Keys) setup_.Keys->DeleteKey(kUninstallKey);
  for (int i = 1; i < count; ++i) RemoveLine(i);
  messages_.Show(TMessageKind::Question, kTipCaption, kDoneText);
  if (setup_.Shell) setup_.Shell->Open(kProductPage);
  // The lock is held until the last message and the page are done.
  lock_.reset();
}

void TUninstallRun::RemoveLine(int index) {
  const std::string& line = lines_[static_cast<std::size_t>(index)];
  const TListEntry entry = ParseEntry(line);
  // Every failure is silent: the next line follows.
  switch (entry.Kind) {
    case TEntryKind::ClimbDir: {
      view_.Pause(1000);
      // Up through the parents while they are ours: never past the program folder.
      std::string path = entry.Path;
      // Climbs while the guard allows it, even when a removal fails on a folder that is not empty:
      // "/opt/vm/a/b" tries b, then a, then /opt/vm as the program folder, and stops at /opt.
      while (guard_.MayRemoveDir(path)) {
        guard_.RemoveDir(path);
        const std::size_t slash = path.rfind('/');
        // Stops before "/" and at a path without a slash.
        if (slash == std::string::npos || slash == 0) break;
        path.erase(slash);
      }
      view_.SetProgress(index);
      break;
    }
    case TEntryKind::Dir:
      guard_.RemoveDir(entry.Path);
      view_.SetProgress(index);
      break;
    case TEntryKind::File:
      // Shows the raw list line, marker-free for files.
      view_.ShowFile(line);
      guard_.RemoveFile(entry.Path);
      view_.SetProgress(index);
      view_.Pause(10);
      break;
  }
}

}  // namespace vm::uninstall
