#pragma once
// Window tests run on the offscreen platform with one QApplication.
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main/required_files.h"
#include "service/service_test_app.h"
#include "support/test_paths.h"

namespace vmtest {

inline QApplication* AppForWindows() {
  return WidgetApp();
}

// Collects the start-up's warnings instead of showing them.
class RecordingSink : public vm::TMessageSink {
 public:
  void Warning(const std::string& text) override { warnings.push_back(text); }
  std::vector<std::string> warnings;
};

// A program folder of our own: LibAV/ linked to the build's, the build's format.dat, as
// asked, and its data/ always.
inline std::string MakeProgramFolder(const std::string& name, bool withLibAV, bool withFormat) {
  const std::string dir = ScratchDir(name);
  if (withLibAV) std::filesystem::create_directory_symlink(LibAVDir(), dir + "LibAV");
  if (withFormat) std::filesystem::copy_file(ProgramDir() + "format.dat", dir + "format.dat");
  std::filesystem::create_directory_symlink(ProgramDir() + "data", dir + "data");
  return dir;
}

}  // namespace vmtest
