#pragma once
class QApplication;

namespace vm {

// Qt's Fusion style with the program's one palette and style sheet.
void ApplyProgramStyle(QApplication& app);

}  // namespace vm
