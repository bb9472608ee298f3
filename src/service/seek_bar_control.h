#pragma once
// TSeekBarControl: what a player window's position bar and picture answer beyond the
// slider's own handling: a left click puts the knob where it was clicked (instead of
// stepping towards it), the keys move the play position (arrows 5 s, page keys 1 min,
// Home/End the start and end) and Space plays or pauses while the bar or the picture has
// the focus.
#include <QObject>
#include <QSlider>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace vm {

class TSeekBarControl : public QObject {
  Q_OBJECT
 public:
  TSeekBarControl(QSlider* bar, QWidget* picture, QObject* parent);

  // The key step from the current position to the new one, in microseconds from the start;
  // nothing for other keys. The result lies within [0, duration].
  static bool KeyTarget(int key, std::int64_t position, std::int64_t duration, std::int64_t& target);

  std::function<std::int64_t()> Position;  // microseconds; -1 when nothing is open
  std::function<std::int64_t()> Duration;
  std::function<void(std::int64_t)> OnSeek;
  std::function<void()> OnTogglePlay;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSlider* bar_;
  QWidget* picture_;
};

}  // namespace vm
