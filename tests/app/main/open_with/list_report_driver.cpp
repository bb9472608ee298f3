// The windowed program with an eye on its list: whenever the files in the list change, it
// writes them, one a line, to the file named by VM_LIST_REPORT. Everything else is the
// ordinary program, its command line included.
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/list/conversion_list.h"
#include "app/list/list_model.h"
#include "app/main/program.h"
#include "core/list/entry_tree.h"

int main(int argc, char** argv) {
  const char* report = std::getenv("VM_LIST_REPORT");
  if (!report || !*report) return 2;
  const std::string reportFile = report;
  return vm::RunVidmoor(argc, argv, [reportFile](vm::TAppWindows& windows) {
    vm::TForm1* main = windows.Form1.get();
    auto last = std::make_shared<std::string>("-");
    auto* timer = new QTimer(main);
    QObject::connect(timer, &QTimer::timeout, main, [main, reportFile, last] {
      vm::TConversionListModel* model = main->Tree1->Model();
      std::string text;
      for (int row = 0; row < model->rowCount(); ++row)
        text += model->NodeOf(model->index(row, 0))->Data.FilePath + "\n";
      if (text == *last) return;
      *last = text;
      const std::string temp = reportFile + ".tmp";
      std::ofstream(temp) << text;
      std::rename(temp.c_str(), reportFile.c_str());
    });
    timer->start(100);
  });
}
