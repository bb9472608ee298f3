/*
 * Turns decoded pictures and sound samples into finished images for a TPlayerSurface. DrawPicture
 * and DrawWaveform each hold surfaceLock_ for the whole frame, size the image by Area and pass it
 * to Present, which relies on that lock being held. Subtitles are blended into a private copy of
 * the picture in fixed-point BT.601 Y, U, V. The scaler context is cached across calls.
 */
#include "media/player/player_output.h"

#include <algorithm>
#include <cstring>

#include "engine/av_entry_points.h"
#include "media/player/display_fit.h"

namespace vm {
namespace {

// 10-bit fixed point coefficients of the studio-range conversion, rounded.
constexpr int Fix(double x) {
  // Scales by 1024 and rounds, e.g. Fix(0.299 * 219 / 255) = int(262.95 + 0.5) = 263.
  return static_cast<int>(x * 1024 + 0.5);
}

// newValue is the sum of 2^shift samples, so oldValue is scaled up by the same factor and the
// total is divided by 255 << shift. Alpha 255 gives the samples' average and alpha 0 keeps
// oldValue.
std::uint8_t Blend(int alpha, int oldValue, int newValue, int shift) {
  return static_cast<std::uint8_t>(((oldValue << shift) * (255 - alpha) + newValue * alpha) / (255 << shift));
}

}  // namespace

std::uint32_t RgbaToYuva(std::uint32_t rgba) {
  const int a = (rgba >> 24) & 0xFF, r = (rgba >> 16) & 0xFF, g = (rgba >> 8) & 0xFF, b = rgba & 0xFF;
  // Luma starts at 16 and spans 219 steps. Black gives (16 << 10 + 512) >> 10 = 16. White gives
  // (879 * 255 + 16896) >> 10 = 235, since the three coefficients sum to 263 + 516 + 100.
  const int y = (Fix(0.299 * 219 / 255) * r + Fix(0.587 * 219 / 255) * g + Fix(0.114 * 219 / 255) * b +
                 (16 << 10) + 512) >>
                10;
  // For each of U and V the coefficients sum to zero (-152 - 298 + 450 and 450 - 377 - 73), so any
  // grey gives exactly 128.
  const int u =
      ((-Fix(0.16874 * 224 / 255) * r - Fix(0.33126 * 224 / 255) * g + Fix(0.5 * 224 / 255) * b + 512) >>
       10) +
      128;
  const int v =
      ((Fix(0.5 * 224 / 255) * r - Fix(0.41869 * 224 / 255) * g - Fix(0.08131 * 224 / 255) * b + 512) >> 10) +
      128;
  const auto clip = [](int x) { return static_cast<std::uint32_t>(std::clamp(x, 0, 255)); };
  return clip(a) << 24 | clip(y) << 16 | clip(u) << 8 | clip(v);
}

void BlendSubtitle(AVFrame& picture, const TSubtitleRect& rect) {
  const int W = picture.width, H = picture.height;
  // The size is clamped first and the position second, so a rectangle that sticks out is moved
  // inward rather than cut. A 100-wide rectangle at X 600 in a 640-wide picture is drawn from 540.
  const int width = std::min(std::max(rect.Width, 0), W);
  const int height = std::min(std::max(rect.Height, 0), H);
  const int left = std::min(std::max(rect.X, 0), W - width);
  const int top = std::min(std::max(rect.Y, 0), H - height);
  if (width <= 0 || height <= 0) return;
  // Palette indexes are read relative to the rectangle's own top-left, with rect.Width as the row
  // stride, so Indexes must hold Width * Height entries.
  const auto entry = [&](int x, int y) {
    return rect.Palette[rect.Indexes[std::size_t(y) * rect.Width + x]];
  };
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.data[0] + std::size_t(top + y) * picture.linesize[0] + left;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = entry(x, y);
      row[x] = Blend(p >> 24, row[x], (p >> 16) & 0xFF, 0);
    }
  }
  // One chroma sample covers the 2 x 2 luma pixels that lie inside the rectangle; a
  // partial block blends with the covered pixels' alpha over four.
  for (int cy = top / 2; cy <= (top + height - 1) / 2; ++cy) {
    std::uint8_t* u = picture.data[1] + std::size_t(cy) * picture.linesize[1];
    std::uint8_t* v = picture.data[2] + std::size_t(cy) * picture.linesize[2];
    for (int cx = left / 2; cx <= (left + width - 1) / 2; ++cx) {
      // alpha sums the covered pixels' alpha but is always divided by four. A block with two
      // covered opaque pixels therefore blends at 510 / 4 = 127, about half.
      int alpha = 0, su = 0, sv = 0, n = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const int x = cx * 2 + dx - left, y = cy * 2 + dy - top;
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          const std::uint32_t p = entry(x, y);
          alpha += p >> 24;
          su += (p >> 8) & 0xFF;
          sv += p & 0xFF;
          ++n;
        }
      // shift is log2 of n, so Blend turns the chroma sums back into an average. Three has no
      // power of two, so its sums are scaled to two pixels' worth and blended with shift 1: 3 x
      // 200 = 600 becomes 400, which averages to 200.
      const int shift = n == 4 ? 2 : n == 2 ? 1 : 0;
      if (n == 3) {  // an odd corner: blend as a pair plus one
        su = su * 2 / 3;
        sv = sv * 2 / 3;
      }
      const int s = n == 3 ? 1 : shift;
      u[cx] = Blend(alpha / 4, u[cx], su, s);
      v[cx] = Blend(alpha / 4, v[cx], sv, s);
    }
  }
}

TPlayerOutput::TPlayerOutput() = default;

// Releases the scaler and the blending frame, both of which DrawPicture creates only when first
// needed.
TPlayerOutput::~TPlayerOutput() {
  if (scaler_) lav::sws_freeContext(scaler_);
  if (blended_) lav::av_frame_free(&blended_);
}

void TPlayerOutput::SetSurface(TPlayerSurface* surface) {
  std::lock_guard<std::mutex> lock(surfaceLock_);
  surface_ = surface;
}

void TPlayerOutput::SetScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

// The caller must hold surfaceLock_, since surface_ is read. A set screen size such as 1280 x 720
// wins over the surface's size. With a screen size of 0 x 0 and a surface reporting 0 x 0, the
// area is 640 x 480.
void TPlayerOutput::Area(int& width, int& height) const {
  width = screenWidth_;
  height = screenHeight_;
  if (width > 0 && height > 0) return;
  width = height = 0;
  if (surface_) surface_->AreaSize(width, height);
  if (width <= 0 || height <= 0) {
    width = 640;
    height = 480;
  }
}

void TPlayerOutput::AreaSize(int& width, int& height) {
  std::lock_guard<std::mutex> lock(surfaceLock_);
  Area(width, height);
}

// Reads surface_ without locking, so it is called only from the Draw methods while they hold
// surfaceLock_.
void TPlayerOutput::Present(std::shared_ptr<TSurfaceImage> image) {
  if (surface_) surface_->Show(std::move(image));
}

void TPlayerOutput::Clear() {
  std::lock_guard<std::mutex> lock(surfaceLock_);
  if (surface_) surface_->Clear();
}

void TPlayerOutput::DrawPicture(const AVFrame& picture, const std::vector<const TSubtitleRect*>& subtitles) {
  std::lock_guard<std::mutex> lock(surfaceLock_);
  if (!surface_ || picture.width <= 0 || picture.height <= 0) return;
  int areaWidth = 0, areaHeight = 0;
  Area(areaWidth, areaHeight);
  // A sample aspect with a zero or negative part counts as unknown and is passed as 0.
  const AVRational sar = picture.sample_aspect_ratio;
  const double aspect =
      DisplayAspect(aspectRatio_, sar.num > 0 && sar.den > 0 ? double(sar.num) / sar.den : 0, picture.width,
                    picture.height, areaWidth, areaHeight);
  const TDisplayRect r = FitDisplayRect(0, 0, areaWidth, areaHeight, aspect);
  if (r.Width <= 0 || r.Height <= 0) return;
  const AVFrame* source = &picture;
  // Subtitles are blended only into planar 4:2:0 pictures, and into blended_ rather than the
  // caller's frame. If the copy cannot be made, the picture is drawn without them.
  if (!subtitles.empty() && picture.format == AV_PIX_FMT_YUV420P) {
    if (!blended_) blended_ = lav::av_frame_alloc();
    if (blended_) {
      // Unreferencing first drops the previous frame's buffers, so av_frame_get_buffer allocates
      // planes of this picture's size and format.
      lav::av_frame_unref(blended_);
      blended_->format = picture.format;
      blended_->width = picture.width;
      blended_->height = picture.height;
      if (lav::av_frame_get_buffer(blended_, 0) >= 0 && lav::av_frame_copy(blended_, &picture) >= 0) {
        for (const TSubtitleRect* rect : subtitles) BlendSubtitle(*blended_, *rect);
        source = blended_;
      }
    }
  }
  // The cached context is reused while the source size, format and target size stay the same. It
  // is rebuilt when any of them changes, e.g. after the area is resized.
  scaler_ =
      lav::sws_getCachedContext(scaler_, source->width, source->height, AVPixelFormat(source->format),
                                r.Width, r.Height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_) return;
  auto image = std::make_shared<TSurfaceImage>();
  image->AreaWidth = areaWidth;
  image->AreaHeight = areaHeight;
  image->Left = r.Left;
  image->Top = r.Top;
  image->Width = r.Width;
  image->Height = r.Height;
  // A spare row: the scaler may store whole vector registers past the last pixel.
  image->Pixels.resize(std::size_t(r.Width) * (r.Height + 1));
  // One packed 32-bit word per pixel, so output rows lie Width * 4 bytes apart.
  std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(image->Pixels.data())};
  int lines[4] = {r.Width * 4};
  // sws_scale returns the number of output rows, and nothing is presented when it writes none.
  if (lav::sws_scale(scaler_, source->data, source->linesize, 0, source->height, planes, lines) <= 0) return;
  Present(std::move(image));
}

void TPlayerOutput::DrawWaveform(const std::int16_t* ring, int ringSize, int start, int channels) {
  std::lock_guard<std::mutex> lock(surfaceLock_);
  if (!surface_ || channels <= 0 || ringSize <= 0) return;
  int areaWidth = 0, areaHeight = 0;
  Area(areaWidth, areaHeight);
  auto image = std::make_shared<TSurfaceImage>();
  image->AreaWidth = image->Width = areaWidth;
  image->AreaHeight = image->Height = areaHeight;
  // Starts opaque black over the whole area, so Left and Top stay 0.
  image->Pixels.assign(std::size_t(areaWidth) * areaHeight, 0xFF000000u);
  const std::uint32_t white = 0xFFFFFFFFu;
  // Each channel gets a band of height h centred at y1, with peaks reaching 9/20 of the band. For
  // a 480-high area and two channels, h is 240, h2 is 108 and the centres lie at 120 and 360.
  const int h = areaHeight / channels;
  const int h2 = h * 9 / 20;
  for (int c = 0; c < channels; ++c) {
    // The double modulo also wraps a negative start: start -1 with ringSize 8 gives channel 0 the
    // index 7.
    int i = ((start + c) % ringSize + ringSize) % ringSize;
    const int y1 = c * h + h / 2;
    for (int x = 0; x < areaWidth; ++x) {
      // A sample is scaled by h2 / 32768, so 16384 gives 54 in the example above. Positive values
      // are drawn downward from the centre and negative ones upward, and each column steps one
      // interleaved frame.
      const int v = (ring[i] * h2) >> 15;
      const int from = v >= 0 ? y1 : y1 + v;
      const int length = v >= 0 ? v : -v;
      for (int y = std::max(from, 0); y < std::min(from + length, areaHeight); ++y)
        image->Pixels[std::size_t(y) * areaWidth + x] = white;
      i = (i + channels) % ringSize;
    }
  }
  // White lines at each band boundary separate the channels.
  for (int k = 1; k < channels; ++k) {
    const int y = k * h;
    if (y < areaHeight) std::fill_n(image->Pixels.begin() + std::ptrdiff_t(y) * areaWidth, areaWidth, white);
  }
  Present(std::move(image));
}

}  // namespace vm
