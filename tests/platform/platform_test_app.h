#pragma once
// One Qt application object for the whole test program (local sockets need it).
#include <QCoreApplication>

namespace vmtest {

inline QCoreApplication* CoreApp() {
  static int argc = 1;
  static char name[] = "vm_platform_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app =
      QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
  return app;
}

}  // namespace vmtest
