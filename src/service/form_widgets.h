#pragma once
// Plain controls placed at fixed positions, as the windows are laid out in pixels.

#include <QRect>

class QLabel;
class QPushButton;
class QWidget;

namespace vm {

QPushButton* PushButton(QWidget* parent, const char* name, const char* caption, const QRect& r);
// `name` may be null for a label nothing refers to.
QLabel* TextLabel(QWidget* parent, const char* name, const char* text, const QRect& r);

}  // namespace vm
