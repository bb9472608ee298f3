/*
 * Creates a button or label owned by the parent, with an object name and a fixed geometry; a null
 * label name leaves the object name unset.
 */
#include "service/form_widgets.h"

#include <QLabel>
#include <QPushButton>

namespace vm {

QPushButton* PushButton(QWidget* parent, const char* name, const char* caption, const QRect& r) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(r);
  return button;
}

QLabel* TextLabel(QWidget* parent, const char* name, const char* text, const QRect& r) {
  auto* label = new QLabel(text, parent);
  if (name) label->setObjectName(name);
  label->setGeometry(r);
  return label;
}

}  // namespace vm
