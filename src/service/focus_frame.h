#pragma once
// The keyboard focus frame of the controls the program draws itself (image buttons, the
// conversion list's current row): the style frames focus only faintly, or not at all.
class QPainter;
class QRect;

namespace vm {

// Dark under light dots: it shows on any picture and on a selected row alike.
void DrawFocusFrame(QPainter& painter, const QRect& frame);

}  // namespace vm
