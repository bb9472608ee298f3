#pragma once
// The main window's "Crop" command (the "Crop" button, Tools "Crop" and the list's "Add Crop"):
// shows the crop window for the selected entry (never for a merged item) and, on OK with a
// rectangle of some size, marks the entry cropped and lists the rectangle as its "Crop" node.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace vm {

class TForm1;
class TForm_crop;
struct TTree;

// The "Crop" node's detail lines for the entry's kept rectangle.
std::vector<std::string> CropDetailLines(const TTree& entry);

class TCropCommand : public QObject {
  Q_OBJECT
 public:
  TCropCommand(TForm1& form, TForm_crop& window);

  void Button_CropClick();
  // How the window is shown and answered; default: modal. Tests answer it.
  std::function<int(TForm_crop&)> ShowWindow;

 private:
  TForm1& form_;
  TForm_crop& window_;
};

}  // namespace vm
