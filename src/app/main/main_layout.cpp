/*
 * Repositions the registered widgets whenever the watched client area is resized, through an event
 * filter installed on it. GrowthFor turns the new size into extra width and height, plus the left
 * column's extra width and the preview's extra height. Place moves each rule's base geometry by
 * the growth named for its x, y, width and height. It then runs AfterPlace.
 */
#include "app/main/main_layout.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace vm {

TMainLayout::TMainLayout(QWidget* client, QSize base, QSize preview)
    : QObject(client), client_(client), base_(base), preview_(preview) {
  client_->installEventFilter(this);
}

TMainLayout::TGrowth TMainLayout::GrowthFor(QSize base, QSize preview, QSize size) {
  TGrowth g;
  g.Width = std::max(0, size.width() - base.width());
  g.Height = std::max(0, size.height() - base.height());
  // A preview with no area has no aspect. Column and Preview then stay 0, and nothing divides by
  // zero.
  if (preview.width() <= 0 || preview.height() <= 0) return g;
  // A third of the extra width, as long as the taller preview stays beside the list.
  g.Column = std::min(g.Width / 3, g.Height * preview.width() / preview.height());
  g.Preview = (preview.width() + g.Column) * preview.height() / preview.width() - preview.height();
  return g;
}

void TMainLayout::Add(QWidget* widget, TShift x, TShift y, TShift width, TShift height) {
  if (widget) rules_.push_back({widget, widget->geometry(), x, y, width, height});
}

void TMainLayout::Place(QSize size) {
  const TGrowth g = GrowthFor(base_, preview_, size);
  const auto by = [&g](TShift shift) {
    switch (shift) {
      case Column:
        return g.Column;
      case Width:
        return g.Width;
      case Rest:
        return g.Width - g.Column;
      case Height:
        return g.Height;
      case Preview:
        return g.Preview;
      case None:
        break;
    }
    return 0;
  };
  for (const TRule& r : rules_)
    r.widget->setGeometry(r.base.x() + by(r.x), r.base.y() + by(r.y), r.base.width() + by(r.width),
                          r.base.height() + by(r.height));
  if (AfterPlace) AfterPlace(g);
}

bool TMainLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) Place(client_->size());
  // The base result is returned, so the resize still reaches the client after the controls are
  // placed.
  return QObject::eventFilter(watched, event);
}

}  // namespace vm
