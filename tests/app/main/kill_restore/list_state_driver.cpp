// The windowed program reporting its list: whenever the entries or their states change, it
// writes "<path><TAB><state>" a line to the file named by VM_LIST_REPORT. With VM_CONVERT=1
// it starts converting the files of its command line once the window shows. Everything else
// is the ordinary program.
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/list/conversion_list.h"
#include "app/main/conversion_run.h"
#include "app/main/program.h"

int main(int argc, char** argv) {
  const char* report = std::getenv("VM_LIST_REPORT");
  if (!report || !*report) return 2;
  const std::string reportFile = report;
  const char* convert = std::getenv("VM_CONVERT");
  const bool startRun = convert && std::string(convert) == "1";
  return vm::RunVidmoor(argc, argv, [reportFile, startRun](vm::TAppWindows& windows) {
    vm::TForm1* main = windows.Form1.get();
    auto last = std::make_shared<std::string>("-");
    auto* timer = new QTimer(main);
    QObject::connect(timer, &QTimer::timeout, main, [main, reportFile, last] {
      std::string text;
      for (const auto& node : main->Tree1->Tree().TopLevel())
        text += node->Data.FilePath + "\t" + node->Data.State + "\n";
      if (text == *last) return;
      *last = text;
      const std::string temp = reportFile + ".tmp";
      std::ofstream(temp) << text;
      std::rename(temp.c_str(), reportFile.c_str());
    });
    timer->start(50);
    if (startRun) QTimer::singleShot(200, main, [main] { main->Run()->GlimButton_RUNClick(); });
  });
}
