/*
 * Forwards mouse presses and releases as signals carrying this label and the button, after QLabel
 * has handled them.
 */
#include "service/glim_image.h"

#include <QMouseEvent>

namespace vm {

void TGlimImage::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  emit MouseDown(this, event->button());
}

void TGlimImage::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  emit MouseUp(this, event->button());
}

}  // namespace vm
