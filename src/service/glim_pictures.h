#pragma once
// The program's button pictures, drawn in code in one style: a rounded tile with a
// white sign, four frames side by side (normal, hover, pressed, disabled).
#include <QImage>

namespace vm {

enum class TGlimSign {
  Play,
  Pause,
  Stop,
  Snapshot,
  Add,
  Remove,
  Folder,
  Run,
  Browse,
  Up,
  Down,
  Speaker,
  Muted
};

QImage GlimStrip(TGlimSign sign, int frameWidth, int frameHeight);

}  // namespace vm
