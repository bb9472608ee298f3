/*
 * Paints the brand pictures in code with a QPainter, so the splash and the About window need no
 * image files: a vertical gradient over the whole area, a horizontal gradient band over it, a
 * rounded film frame with two rows of perforations and a play triangle, and the brand font. Each
 * call draws only inside the rectangles it is given.
 */
#include "service/brand_art.h"

namespace vm {

void PaintBrandBackground(QPainter& p, const QRect& all, const QRect& band) {
  QLinearGradient back(all.topLeft(), all.bottomLeft());
  back.setColorAt(0, QColor(44, 52, 78));
  back.setColorAt(1, QColor(24, 28, 44));
  p.fillRect(all, back);
  QLinearGradient blue(band.topLeft(), band.topRight());
  blue.setColorAt(0, QColor(96, 120, 190));
  blue.setColorAt(1, QColor(58, 78, 140));
  p.fillRect(band, blue);
}

void PaintFilmSign(QPainter& p, const QRectF& frame, const QColor& body, const QColor& holes) {
  // The painter's state is saved and restored, so the antialiasing, empty pen and brushes set here
  // never leak into the caller's drawing.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(frame, frame.height() * 0.1, frame.height() * 0.1);
  p.setBrush(holes);
  // Five holes per row, each 0.55 of a step wide and 0.22 of a step in from its slot: a 100 px
  // frame gives steps of 20, holes 11 px wide starting at 4.4, 24.4, 44.4 and so on.
  const double step = frame.width() / 5.0;
  const QSizeF hole(step * 0.55, frame.height() * 0.1);
  for (int i = 0; i < 5; ++i) {
    const double x = frame.left() + i * step + step * 0.22;
    p.drawRect(QRectF(QPointF(x, frame.top() + frame.height() * 0.05), hole));
    p.drawRect(QRectF(QPointF(x, frame.bottom() - frame.height() * 0.15), hole));
  }
  p.setBrush(QColor(248, 248, 248));
  const QPointF c = frame.center();
  const double h = frame.height() * 0.24;
  QPolygonF play;
  play << QPointF(c.x() - h * 0.7, c.y() - h) << QPointF(c.x() + h, c.y())
       << QPointF(c.x() - h * 0.7, c.y() + h);
  p.drawPolygon(play);
  p.restore();
}

QFont BrandFont(int pixelSize, bool bold) {
  QFont font("Century");
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

}  // namespace vm
