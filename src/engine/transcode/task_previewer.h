#pragma once
// Where a task shows its pictures while the transcoder's Preview is on: a floating window
// that the program provides, since the engine has no windows of its own.
#include <cstdint>
#include <functional>
#include <memory>

#include "common/bitmap.h"

namespace vm {

class TTaskPreviewer {
 public:
  virtual ~TTaskPreviewer() = default;
  // Called from the task's thread; false once the user has closed the window, after which
  // the task turns its Preview off and frees the previewer.
  virtual bool ShowPicture(const TBitmap& picture, int frameNumber, std::int64_t time) = 0;
};

// Makes a task's previewer on its first picture.
using TPreviewerFactory = std::function<std::unique_ptr<TTaskPreviewer>()>;

}  // namespace vm
