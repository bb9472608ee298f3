#pragma once
// The main window's "Effect" command (the "Effect" button, Tools "Effects" and the list's
// "Add Effect"): opens the old-film overlay, shows the effect window for the selected entry
// and, on OK, switches its effects on and shows them as the entry's "Effect" node.
#include <QObject>
#include <functional>

namespace vm {

class TForm1;
class TForm_effect;

class TEffectCommand : public QObject {
  Q_OBJECT
 public:
  TEffectCommand(TForm1& form, TForm_effect& window);

  void button_effectClick();
  // How the window is shown and answered; default: modal. Tests answer it.
  std::function<int(TForm_effect&)> ShowWindow;

 private:
  TForm1& form_;
  TForm_effect& window_;
};

}  // namespace vm
