/*
 * An editable combo box that holds a size target in MB. Show displays an entry's value without
 * reporting it, while a pick or typed text is parsed and reported through Changed only when the
 * value actually differs.
 */
#include "editors/settings/target_size_box.h"

#include "core/catalogue/quick_setting_values.h"

namespace vm {

TTargetSizeBox::TTargetSizeBox(QWidget* parent, const char* name) : QComboBox(parent) {
  setObjectName(name);
  setEditable(true);
  // With NoInsert, typed text is only parsed and never added as a new list item.
  setInsertPolicy(QComboBox::NoInsert);
  // The limits of mail and messengers people meet most.
  for (const double mb : {0.0, 8.0, 10.0, 16.0, 25.0, 50.0, 100.0})
    addItem(QString::fromStdString(TargetSizeText(mb)));
  setToolTip("The output stays at or under this size: the video bit rate follows from the length");
  connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) { TextChanged(text); });
}

void TTargetSizeBox::Show(double megabytes) {
  showing_ = true;
  megabytes_ = megabytes;
  const QString text = QString::fromStdString(TargetSizeText(megabytes));
  const int index = findText(text);
  // A value that matches an item selects that item. setEditText also covers typed values that have
  // no item.
  if (index >= 0) setCurrentIndex(index);
  setEditText(text);
  showing_ = false;
}

void TTargetSizeBox::TextChanged(const QString& text) {
  if (showing_) return;
  // The parse is given the current value, and an unchanged result reports nothing.
  const double value = TargetSizeFromText(text.toStdString(), megabytes_);
  if (value == megabytes_) return;
  megabytes_ = value;
  if (Changed) Changed(value);
}

}  // namespace vm
