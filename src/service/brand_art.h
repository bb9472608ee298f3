#pragma once
// The program's look in pictures drawn in code: the dark background with a blue band and
// the film-frame sign, shared by the splash and the About window.
#include <QPainter>

namespace vm {

// Dark gradient over all, the blue band across it.
void PaintBrandBackground(QPainter& p, const QRect& all, const QRect& band);
// A film frame with perforations and a play sign, filling frame.
void PaintFilmSign(QPainter& p, const QRectF& frame, const QColor& body, const QColor& holes);
// "Century" at the given pixel size (bold when asked).
QFont BrandFont(int pixelSize, bool bold = false);

}  // namespace vm
