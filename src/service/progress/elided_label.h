#pragma once

#include <QLabel>

namespace vm {

// A one-line label that shows a text too long for it with "…" in the middle, so both the
// start of a caption and the file name at its end stay readable; text() keeps the whole
// text and the tooltip shows it.
class TElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vm
