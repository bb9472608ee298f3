#pragma once
// Where the program's file and folder dialogs open: the folder the user last took something
// from in any of them, else the home folder. Never the program's own folder, which the user
// did not choose. Main thread only.
#include <QString>
#include <QStringList>

namespace vm {

QString DialogStartFolder();
// A chosen file remembers its folder; a chosen folder itself. Empty or missing paths change nothing.
void RememberDialogFolder(const QString& fileOrFolder);
void RememberDialogFolder(const QStringList& chosen);
// Forgets the last folder (tests).
void ResetDialogFolder();

}  // namespace vm
