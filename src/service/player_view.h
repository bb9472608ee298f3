#pragma once
// TPlayerView: the widget the player draws into. It keeps the last picture the player
// handed over and paints it (black around it) whenever the window needs it, so a paused
// picture survives covering and resizing; a size change asks the player to fit again.
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "media/player/player_surface.h"

namespace vm {

class TPlayerView : public QWidget, public TPlayerSurface {
  Q_OBJECT
 public:
  explicit TPlayerView(QWidget* parent = nullptr);

  void AreaSize(int& width, int& height) const override;
  void Show(std::shared_ptr<const TSurfaceImage> image) override;
  // The player closing keeps the last picture (a dialog that plays takes the player over);
  // Blank is for the view's owner when the picture no longer belongs to what is chosen.
  void Clear() override;
  void Blank();

  // The picture shown now (null when none); main thread.
  std::shared_ptr<const TSurfaceImage> Image() const;
  // Runs on the main thread after each change of size.
  std::function<void()> OnResized;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::atomic<int> width_{0}, height_{0};
  mutable std::mutex imageLock_;  // guards image_
  std::shared_ptr<const TSurfaceImage> image_;
};

}  // namespace vm
