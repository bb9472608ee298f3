#pragma once
// The update's messages as message boxes of their kind.
#include <string>

#include "service/update/update_texts.h"

class QWidget;

namespace vm {

// True when the user answers OK.
bool UpdateMessageBox(QWidget* parent, TUpdateMessageKind kind, const std::string& text, bool okCancel);

}  // namespace vm
