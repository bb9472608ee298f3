/*
 * Shows an update message in the Qt message box that matches its kind, with OK alone or with OK
 * and Cancel, and reports whether OK closed it.
 */
#include "service/update/update_message_box.h"

#include <QMessageBox>

namespace vm {

bool UpdateMessageBox(QWidget* parent, TUpdateMessageKind kind, const std::string& text, bool okCancel) {
  const QMessageBox::StandardButtons buttons =
      okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
  const QString t = QString::fromStdString(text);
  // With OK alone, closing the box any other way still returns false.
  switch (kind) {
    case TUpdateMessageKind::Information:
      return QMessageBox::information(parent, "Vidmoor", t, buttons) == QMessageBox::Ok;
    case TUpdateMessageKind::Warning:
      return QMessageBox::warning(parent, "Vidmoor", t, buttons) == QMessageBox::Ok;
    case TUpdateMessageKind::Error:
      return QMessageBox::critical(parent, "Vidmoor", t, buttons) == QMessageBox::Ok;
  }
  // A kind that no case handles shows nothing and counts as no OK.
  return false;
}

}  // namespace vm
