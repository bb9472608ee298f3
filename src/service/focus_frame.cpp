/*
 * Draws the focus rectangle twice on the same pixels: a solid dark 1 px line, then light dots over
 * it.
 */
#include "service/focus_frame.h"

#include <QPainter>

namespace vm {

void DrawFocusFrame(QPainter& painter, const QRect& frame) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(20, 24, 36), 1));
  painter.drawRect(frame);
  painter.setPen(QPen(QColor(250, 250, 250), 1, Qt::DotLine));
  painter.drawRect(frame);
  painter.restore();
}

}  // namespace vm
