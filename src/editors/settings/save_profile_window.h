#pragma once
// TForm_SavePro: "Save Profile As", asks for the new profile's name.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace vm {

class TForm_SavePro : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_SavePro(QWidget* parent = nullptr);

  QLineEdit* Edit1 = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* bsSkinButton2 = nullptr;  // "Cancel"
};

}  // namespace vm
