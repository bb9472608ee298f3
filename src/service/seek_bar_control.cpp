/*
 * Gives a slider jump-to-click through a proxy style and handles keys with an event filter
 * installed on the bar and on the picture. Space toggles play from either widget, while the seek
 * keys act only on the bar while it is enabled: KeyTarget computes the new position and OnSeek
 * receives it. Any callback left unset is skipped.
 */
#include "service/seek_bar_control.h"

#include <QKeyEvent>
#include <QProxyStyle>
#include <algorithm>

namespace vm {
namespace {

// The knob jumps to a left click on the bar (the platform style would step by a page).
class TJumpClickStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // A left click sets the value at the clicked point; every other hint falls back to the base
    // style.
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Microseconds per second, the unit of Position and Duration.
constexpr std::int64_t kSecond = 1000000;

}  // namespace

TSeekBarControl::TSeekBarControl(QSlider* bar, QWidget* picture, QObject* parent)
    : QObject(parent), bar_(bar), picture_(picture) {
  auto* style = new TJumpClickStyle;
  // setStyle does not take ownership, so the style is parented to this control and deleted with
  // it.
  style->setParent(this);
  bar_->setStyle(style);
  bar_->setFocusPolicy(Qt::StrongFocus);
  bar_->installEventFilter(this);
  if (picture_) picture_->installEventFilter(this);
}

bool TSeekBarControl::KeyTarget(int key, std::int64_t position, std::int64_t duration, std::int64_t& target) {
  std::int64_t to;
  switch (key) {
    case Qt::Key_Left:
      to = position - 5 * kSecond;
      break;
    case Qt::Key_Right:
      to = position + 5 * kSecond;
      break;
    case Qt::Key_PageUp:
      to = position - 60 * kSecond;
      break;
    case Qt::Key_PageDown:
      to = position + 60 * kSecond;
      break;
    case Qt::Key_Home:
      to = 0;
      break;
    case Qt::Key_End:
      to = duration;
      break;
    default:
      return false;
  }
  // Position 3 s with Left gives -2 s, clamped to 0; End with a negative duration gives 0, since
  // the upper bound is never below 0.
  target = std::clamp<std::int64_t>(to, 0, std::max<std::int64_t>(duration, 0));
  return true;
}

bool TSeekBarControl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Space with any modifier passes through to the widget.
  if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
    if (OnTogglePlay) OnTogglePlay();
    return true;
  }
  if (watched != bar_ || !bar_->isEnabled()) return QObject::eventFilter(watched, event);
  // Position is -1 when nothing is open; it is passed on as 0, and no seek is made for it.
  const std::int64_t position = Position ? Position() : -1;
  const std::int64_t duration = Duration ? Duration() : 0;
  std::int64_t target = 0;
  if (!KeyTarget(key->key(), std::max<std::int64_t>(position, 0), duration, target))
    return QObject::eventFilter(watched, event);
  // The bar's own steps would only move the knob: the keys are taken whatever plays.
  if (position >= 0 && duration > 0 && OnSeek) OnSeek(target);
  // The key is consumed even when no seek is made, so the slider never moves the knob by itself.
  return true;
}

}  // namespace vm
