#pragma once
// TPreviewer: while a conversion runs with the engine's Preview on, the picture being
// converted shows in a floating tool window whose caption is the picture's time. The window
// is dragged by its picture; closing it turns the preview off for that conversion.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "common/bitmap.h"
#include "engine/transcode/task_previewer.h"

namespace vm {

class TPreviewWindow : public QWidget {
  Q_OBJECT
 public:
  TPreviewWindow();
  void SetPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
  }
  bool Closed() const { return closed_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QImage picture_;
  bool closed_ = false;
};

class TPreviewer : public TTaskPreviewer {
 public:
  TPreviewer() = default;
  ~TPreviewer() override;
  TPreviewer(const TPreviewer&) = delete;
  TPreviewer& operator=(const TPreviewer&) = delete;

  // From any thread: draws the picture on the main thread and waits. False once the user has
  // closed the window: the caller turns its preview off.
  bool ShowPicture(const TBitmap& picture, int frameNumber, std::int64_t time) override;
  bool Closed() const { return closed_; }
  TPreviewWindow* PreviewForm() const { return previewForm_; }

 private:
  void PaintPreview();

  QPointer<TPreviewWindow> previewForm_;  // main thread only
  bool closed_ = false;                   // main thread only; read by callers after the hand-over
  QImage picture_;
  std::int64_t pictureTime_ = 0;
};

}  // namespace vm
