/*
 * Paints a label whose text is wider than its contents area with the middle elided, putting the
 * full text in the tooltip.
 */
#include "service/progress/elided_label.h"

#include <QPainter>

namespace vm {

void TElidedLabel::paintEvent(QPaintEvent* event) {
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
  // When the text fits, the tooltip is cleared and QLabel paints as usual.
  if (shown == text()) {
    setToolTip(QString());
    QLabel::paintEvent(event);
    return;
  }
  setToolTip(text());
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(area, static_cast<int>(alignment()), shown);
}

}  // namespace vm
