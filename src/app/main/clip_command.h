#pragma once
// The main window's "Clip" command (the "Clip" button, Tools "Clip" and the list's
// "Add Clip"): shows the clip window for the selected entry and, on OK, stores the section
// in the entry, lists it as the entry's "Clip" node and estimates the size anew.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vm {

class TForm1;
class TForm_clip;

// The "Clip" node's three lines for a section.
std::vector<std::string> ClipDetailLines(std::int64_t start, std::int64_t end);

class TClipCommand : public QObject {
  Q_OBJECT
 public:
  TClipCommand(TForm1& form, TForm_clip& window);

  void button_clipClick();
  // How the window is shown and answered; default: modal. Tests answer it.
  std::function<int(TForm_clip&)> ShowWindow;

 protected:
  // Closing the main window closes the clip window first, which gives the player back.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TForm1& form_;
  TForm_clip& window_;
};

}  // namespace vm
