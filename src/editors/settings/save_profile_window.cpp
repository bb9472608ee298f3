/*
 * A small modal dialog that asks for a profile name. OK accepts it and Cancel rejects it, so
 * whoever runs it reads the typed text from Edit1 only after an accepted result.
 */
#include "editors/settings/save_profile_window.h"

#include <QLabel>

namespace vm {

TForm_SavePro::TForm_SavePro(QWidget* parent) : QDialog(parent) {
  setObjectName("Form_SavePro");
  setWindowTitle("Save Profile As");
  setFixedSize(340, 145);
  setModal(true);
  auto* label = new QLabel("Please enter the name:", this);
  label->setGeometry(20, 16, 300, 20);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(20, 42, 300, 24);
  Button_OK = new QPushButton("OK", this);
  Button_OK->setObjectName("Button_OK");
  Button_OK->setGeometry(140, 100, 86, 28);
  // As the default button, OK is also pressed by Enter while the name field has focus.
  Button_OK->setDefault(true);
  connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
  bsSkinButton2 = new QPushButton("Cancel", this);
  bsSkinButton2->setObjectName("bsSkinButton2");
  bsSkinButton2->setGeometry(234, 100, 86, 28);
  connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace vm
