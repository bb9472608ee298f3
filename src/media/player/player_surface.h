#pragma once
// Where the player draws: the owner's window implements this. Pictures arrive finished
// (fitted, subtitles blended, or the waveform) from the player's play thread; the surface
// keeps the last one and draws it whenever its window needs painting.
#include <cstdint>
#include <memory>
#include <vector>

namespace vm {

// 32-bit pixels 0xFFRRGGBB, placed at Left, Top of an area of AreaWidth x AreaHeight that
// is black elsewhere.
struct TSurfaceImage {
  int AreaWidth = 0, AreaHeight = 0;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // Width * Height, rows top first
};

class TPlayerSurface {
 public:
  virtual ~TPlayerSurface() = default;
  // The drawing area's size in pixels; any thread.
  virtual void AreaSize(int& width, int& height) const = 0;
  // Any thread; the surface draws it on its own thread.
  virtual void Show(std::shared_ptr<const TSurfaceImage> image) = 0;
  // Playback ended: the surface goes black.
  virtual void Clear() = 0;
};

}  // namespace vm
