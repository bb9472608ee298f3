/*
 * Draws the button strips in code. GlimStrip fills an RGB888 image four frames wide and paints
 * each frame as a rounded tile with a vertical gradient from that frame's top and bottom colours.
 * It then hands an inner box to DrawSign, which builds the sign as a QPainterPath scaled to that
 * box. Speaker and Muted stroke their extra lines themselves and return early; every other sign is
 * filled once after the switch.
 */
#include "service/glim_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace vm {

namespace {

// Tile colours per frame: normal, hover, pressed, disabled.
const QColor kTileTop[4] = {QColor(96, 120, 190), QColor(125, 150, 220), QColor(70, 90, 150),
                            QColor(170, 170, 175)};
const QColor kTileBottom[4] = {QColor(58, 78, 140), QColor(80, 105, 180), QColor(50, 66, 115),
                               QColor(140, 140, 145)};

void DrawSign(QPainter& p, TGlimSign sign, const QRectF& r, const QColor& ink) {
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  const double cx = r.center().x(), cy = r.center().y();
  // s is half the shorter side, so each sign keeps its shape in a box that is not square: for the
  // 26×24 Browse strip the tile is 24×22, the sign box 13.6×12.4, so s = 6.2.
  const double s = std::min(r.width(), r.height()) / 2.0;
  QPainterPath path;
  switch (sign) {
    case TGlimSign::Play:
    case TGlimSign::Run:
      path.moveTo(cx - s * 0.45, cy - s * 0.6);
      path.lineTo(cx + s * 0.6, cy);
      path.lineTo(cx - s * 0.45, cy + s * 0.6);
      path.closeSubpath();
      // Run is the play triangle with a bar to its left.
      if (sign == TGlimSign::Run) path.addRect(QRectF(cx - s * 0.75, cy - s * 0.6, s * 0.18, s * 1.2));
      break;
    case TGlimSign::Pause:
      path.addRect(QRectF(cx - s * 0.45, cy - s * 0.55, s * 0.3, s * 1.1));
      path.addRect(QRectF(cx + s * 0.15, cy - s * 0.55, s * 0.3, s * 1.1));
      break;
    case TGlimSign::Stop:
      path.addRect(QRectF(cx - s * 0.45, cy - s * 0.45, s * 0.9, s * 0.9));
      break;
    case TGlimSign::Snapshot:
      path.addRoundedRect(QRectF(cx - s * 0.65, cy - s * 0.4, s * 1.3, s * 0.9), s * 0.12, s * 0.12);
      path.addRect(QRectF(cx - s * 0.25, cy - s * 0.55, s * 0.5, s * 0.2));
      path.addEllipse(QPointF(cx, cy + s * 0.05), s * 0.26, s * 0.26);
      // With odd-even fill, the lens circle inside the body is cut out as a hole.
      path.setFillRule(Qt::OddEvenFill);
      break;
    case TGlimSign::Add:
      path.addRect(QRectF(cx - s * 0.12, cy - s * 0.6, s * 0.24, s * 1.2));
      path.addRect(QRectF(cx - s * 0.6, cy - s * 0.12, s * 1.2, s * 0.24));
      // Winding fill keeps the square where the two bars cross filled; odd-even would leave it
      // empty.
      path.setFillRule(Qt::WindingFill);
      break;
    case TGlimSign::Remove:
      path.addRect(QRectF(cx - s * 0.6, cy - s * 0.12, s * 1.2, s * 0.24));
      break;
    case TGlimSign::Folder:
    case TGlimSign::Browse:
      path.moveTo(cx - s * 0.65, cy - s * 0.45);
      path.lineTo(cx - s * 0.2, cy - s * 0.45);
      path.lineTo(cx - s * 0.05, cy - s * 0.3);
      path.lineTo(cx + s * 0.65, cy - s * 0.3);
      path.lineTo(cx + s * 0.65, cy + s * 0.5);
      path.lineTo(cx - s * 0.65, cy + s * 0.5);
      path.closeSubpath();
      break;
    case TGlimSign::Speaker:
    case TGlimSign::Muted:
      path.addRect(QRectF(cx - s * 0.65, cy - s * 0.22, s * 0.3, s * 0.44));
      path.moveTo(cx - s * 0.35, cy - s * 0.22);
      path.lineTo(cx + s * 0.05, cy - s * 0.6);
      path.lineTo(cx + s * 0.05, cy + s * 0.6);
      path.lineTo(cx - s * 0.35, cy + s * 0.22);
      path.closeSubpath();
      path.setFillRule(Qt::WindingFill);
      // The speaker body is filled here, then the path is cleared and the pen set for the waves or
      // the cross. The return below skips the final drawPath.
      p.drawPath(path);
      path = QPainterPath();
      // The pen is at least 1.5 px wide, so small signs keep visible strokes.
      p.setPen(QPen(ink, std::max(1.5, s * 0.14), Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      if (sign == TGlimSign::Speaker) {
        // Qt arc angles are in sixteenths of a degree: a 100° arc from −50°, centred on the right
        // side.
        p.drawArc(QRectF(cx - s * 0.2, cy - s * 0.4, s * 0.6, s * 0.8), -50 * 16, 100 * 16);
      } else {
        p.drawLine(QPointF(cx + s * 0.2, cy - s * 0.3), QPointF(cx + s * 0.7, cy + s * 0.3));
        p.drawLine(QPointF(cx + s * 0.2, cy + s * 0.3), QPointF(cx + s * 0.7, cy - s * 0.3));
      }
      return;
    case TGlimSign::Up:
      path.moveTo(cx, cy - s * 0.5);
      path.lineTo(cx + s * 0.55, cy + s * 0.35);
      path.lineTo(cx - s * 0.55, cy + s * 0.35);
      path.closeSubpath();
      break;
    case TGlimSign::Down:
      path.moveTo(cx, cy + s * 0.5);
      path.lineTo(cx + s * 0.55, cy - s * 0.35);
      path.lineTo(cx - s * 0.55, cy - s * 0.35);
      path.closeSubpath();
      break;
  }
  p.drawPath(path);
}

}  // namespace

QImage GlimStrip(TGlimSign sign, int frameWidth, int frameHeight) {
  QImage strip(frameWidth * 4, frameHeight, QImage::Format_RGB888);
  strip.fill(QColor(236, 238, 243));
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  for (int f = 0; f < 4; ++f) {
    // Frame f starts at x = f × frameWidth, and its tile is inset 1 px, leaving a border of the
    // fill colour between tiles.
    const QRectF tile(f * frameWidth + 1.0, 1.0, frameWidth - 2.0, frameHeight - 2.0);
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    g.setColorAt(0, kTileTop[f]);
    g.setColorAt(1, kTileBottom[f]);
    p.setPen(QPen(kTileBottom[f].darker(130), 1));
    p.setBrush(g);
    // The corner radius is 22% of the shorter frame side.
    const double radius = std::min(frameWidth, frameHeight) * 0.22;
    p.drawRoundedRect(tile, radius, radius);
    // The disabled frame (f = 3) gets a slightly greyer ink than the other three.
    const QColor ink = f == 3 ? QColor(225, 225, 228) : QColor(250, 250, 252);
    DrawSign(p, sign,
             tile.adjusted(frameWidth * 0.2, frameHeight * 0.2, -frameWidth * 0.2, -frameHeight * 0.2), ink);
  }
  return strip;
}

}  // namespace vm
