// Uninstall: removes a Vidmoor installation named by the Uninstall.txt beside it.
#include <QApplication>

#include "uninstall/uninstall_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(vm::uninstall::kAppTitle);
  vm::uninstall::TMessageBoxes messages;
  vm::uninstall::TForm1 form(vm::uninstall::TUninstallSetup::ForThisProgram(), messages);
  if (!form.Started()) return form.Run().Declined() ? 0 : 1;
  form.show();
  const int code = app.exec();
  return form.Run().MainProgramRunning() ? 1 : code;
}
