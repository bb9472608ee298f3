/*
 * Checks the folder that file dialogs start in. It is the home folder until something is
 * remembered; then it is the folder of a remembered file that exists, or a remembered folder
 * itself; it goes back to home once that folder is deleted. The test resets first so that the
 * opening home-folder expectation holds whatever was remembered earlier.
 */
#include "platform/dialog_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <fstream>

#include "support/test_paths.h"

namespace {

TEST(DialogFolders, HomeFirstThenWhereTheUserLastWas) {
  vm::ResetDialogFolder();
  EXPECT_EQ(vm::DialogStartFolder(), QDir::homePath());
  const std::string dir = vmtest::ScratchDir("dialog-folders");
  // The file must really exist: remembering a path to a file that is not on disk leaves the start
  // folder as it was, as the missing.avi step shows.
  std::ofstream(dir + "clip.avi") << "x";
  vm::RememberDialogFolder(QString::fromStdString(dir + "clip.avi"));
  EXPECT_EQ(QDir(vm::DialogStartFolder()), QDir(QString::fromStdString(dir)));
  vm::RememberDialogFolder(QString::fromStdString(dir + "missing.avi"));  // changes nothing
  EXPECT_EQ(QDir(vm::DialogStartFolder()), QDir(QString::fromStdString(dir)));
  QDir().mkpath(QString::fromStdString(dir + "inner"));
  vm::RememberDialogFolder(QString::fromStdString(dir + "inner"));
  EXPECT_EQ(QDir(vm::DialogStartFolder()), QDir(QString::fromStdString(dir + "inner")));
  // Deleting the remembered folder is enough for DialogStartFolder to offer the home folder again,
  // without anything new being remembered.
  QDir(QString::fromStdString(dir + "inner")).removeRecursively();
  EXPECT_EQ(vm::DialogStartFolder(), QDir::homePath()) << "a folder that went is not offered";
}

}  // namespace
