/*
 * Keeps one remembered folder for the program's dialogs: a chosen path updates it, and the home
 * folder is used when nothing is remembered or the remembered folder is no longer a directory.
 */
#include "platform/dialog_folders.h"

#include <QDir>
#include <QFileInfo>

namespace vm {

namespace {
QString lastFolder;  // main thread only
}  // namespace

QString DialogStartFolder() {
  if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) return lastFolder;
  return QDir::homePath();
}

void RememberDialogFolder(const QString& fileOrFolder) {
  if (fileOrFolder.isEmpty()) return;
  const QFileInfo info(fileOrFolder);
  // A folder is remembered as itself and a file as its parent, so /a/b.mkv remembers /a.
  if (info.isDir())
    lastFolder = info.absoluteFilePath();
  else if (info.exists())
    lastFolder = info.absolutePath();
}

void RememberDialogFolder(const QStringList& chosen) {
  if (!chosen.isEmpty()) RememberDialogFolder(chosen.last());
}

void ResetDialogFolder() {
  lastFolder.clear();
}

}  // namespace vm
