#pragma once
// One QApplication on the offscreen platform for the window tests.
#include <QApplication>

namespace vmtest {

inline QApplication* WidgetApp() {
  static int argc = 1;
  static char name[] = "vm_window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

}  // namespace vmtest
