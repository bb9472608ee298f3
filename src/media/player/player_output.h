#pragma once
// The player's output side for pictures: fits each picture into the drawing area by the
// aspect rules, blends subtitles, converts to the surface's pixels, and draws the sound's
// waveform for files without video. Runs on the player's play thread only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/av_headers.h"
#include "media/player/player_surface.h"

namespace vm {

// One subtitle rectangle with its palette already in Y, U, V, alpha.
struct TSubtitleRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  std::vector<std::uint8_t> Indexes;  // Width * Height palette indexes
  std::uint32_t Palette[256] = {};    // alpha << 24 | Y << 16 | U << 8 | V
};

// ITU-R BT.601 studio range: RGBA (alpha in the top byte) to alpha, Y, U, V.
std::uint32_t RgbaToYuva(std::uint32_t rgba);
// Blends a rectangle into a planar 4:2:0 picture (clipped to it).
void BlendSubtitle(AVFrame& picture, const TSubtitleRect& rect);

class TPlayerOutput {
 public:
  TPlayerOutput();
  ~TPlayerOutput();
  TPlayerOutput(const TPlayerOutput&) = delete;
  TPlayerOutput& operator=(const TPlayerOutput&) = delete;

  void SetSurface(TPlayerSurface* surface);
  // > 0 fixed ratio, 0 the picture's own, < 0 fill the area. Any thread.
  void SetAspectRatio(float ratio) { aspectRatio_ = ratio; }
  float AspectRatio() const { return aspectRatio_; }
  // ScreenWidth x ScreenHeight when both are set, else the surface's area.
  void SetScreenSize(int width, int height);

  // The size pictures are fitted into.
  void AreaSize(int& width, int& height);

  void DrawPicture(const AVFrame& picture, const std::vector<const TSubtitleRect*>& subtitles);
  // samples: ring of interleaved 16-bit sound, start an index into it.
  void DrawWaveform(const std::int16_t* ring, int ringSize, int start, int channels);
  void Clear();

 private:
  void Area(int& width, int& height) const;
  void Present(std::shared_ptr<TSurfaceImage> image);

  std::mutex surfaceLock_;  // guards surface_
  TPlayerSurface* surface_ = nullptr;
  std::atomic<float> aspectRatio_{0};
  std::atomic<int> screenWidth_{0}, screenHeight_{0};
  // Play thread only.
  SwsContext* scaler_ = nullptr;
  AVFrame* blended_ = nullptr;
};

}  // namespace vm
