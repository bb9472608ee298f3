/*
 * Checks that TBitmapConverter turns AVFrames and raw plane pointers into TBitmaps and back.
 * MakeFrame allocates frames with their own buffers, owned through a unique_ptr whose deleter
 * calls av_frame_free. Distance compares packed colours channel by channel. Each test reuses one
 * converter: Bitmap() keeps the result of the last successful conversion, failures leave it
 * untouched, and Reset empties it.
 */
#include "engine/picture/picture_converter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "support/test_paths.h"

using namespace vm;

namespace {

// av_frame_free takes a pointer to the frame pointer, so the deleter passes the address of its own
// copy.
struct FrameFree {
  void operator()(AVFrame* f) const { lav::av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Alignment 0 lets av_frame_get_buffer choose the row alignment, so linesize can exceed the row
// width; the tests always step rows by linesize.
FramePtr MakeFrame(AVPixelFormat format, int width, int height) {
  FramePtr frame(lav::av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(lav::av_frame_get_buffer(frame.get(), 0), 0);
  return frame;
}

// Colour distance per channel, 0x00BBGGRR values.
int Distance(std::uint32_t a, std::uint32_t b) {
  // The result is the largest absolute difference over the three low bytes; the top byte is
  // ignored. For example, 0x0206c8 against 0x0206cc gives 4.
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst,
                     std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
  return worst;
}

class PictureConverter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(LoadAVLib(kProbeLibs, vmtest::LibAVDir(), error)) << error;
  }
};

}  // namespace

// Known pixel values of two formats read back as the colours they mean (catches swapped
// channels that a round trip alone would hide).
TEST_F(PictureConverter, ReadsKnownColours) {
  TBitmapConverter converter;
  FramePtr yuv = MakeFrame(AV_PIX_FMT_YUV420P, 16, 8);
  // Limited-range BT.601 pure red.
  for (int y = 0; y < 8; ++y) std::memset(yuv->data[0] + y * yuv->linesize[0], 81, 16);
  // For a 16x8 YUV420P frame, each chroma plane has 8x4 samples.
  for (int y = 0; y < 4; ++y) {
    std::memset(yuv->data[1] + y * yuv->linesize[1], 90, 8);
    std::memset(yuv->data[2] + y * yuv->linesize[2], 240, 8);
  }
  ASSERT_TRUE(converter.FrameToBitmap(*yuv));
  EXPECT_EQ(converter.Bitmap().Width(), 16);
  EXPECT_EQ(converter.Bitmap().Height(), 8);
  // In the 0x00BBGGRR layout, 0x0000ff is full red; each channel may be off by up to 6.
  EXPECT_LE(Distance(converter.Bitmap().Pixel(5, 5), 0x0000ff), 6)
      << std::hex << converter.Bitmap().Pixel(5, 5);

  // RGB24 stores the bytes R, G, B. At (4,2) this gives R=10, G=80 (0x50) and B=100 (0x64), which
  // packs to 0x64500a.
  FramePtr rgb = MakeFrame(AV_PIX_FMT_RGB24, 5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      std::uint8_t* p = rgb->data[0] + y * rgb->linesize[0] + x * 3;
      p[0] = 10;  // R
      p[1] = static_cast<std::uint8_t>(20 * x);
      p[2] = static_cast<std::uint8_t>(50 * y);
    }
  ASSERT_TRUE(converter.FrameToBitmap(*rgb));
  EXPECT_EQ(converter.Bitmap().Width(), 5);
  EXPECT_LE(Distance(converter.Bitmap().Pixel(4, 2), 0x64500a), 1)
      << std::hex << converter.Bitmap().Pixel(4, 2);
}

// Every format and size the engine meets goes to a bitmap and back with one converter,
// whose cached scalers must follow each change of format and size.
TEST_F(PictureConverter, RoundTripsEveryFormatAndSize) {
  const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
                                   AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12,     AV_PIX_FMT_YUV420P10LE,
                                   AV_PIX_FMT_RGB24,   AV_PIX_FMT_BGR24,    AV_PIX_FMT_RGBA,
                                   AV_PIX_FMT_BGR0,    AV_PIX_FMT_GRAY8,    AV_PIX_FMT_YUYV422};
  // Odd sizes and 1x1 exercise chroma planes whose sizes round up, and a converter that must
  // rebuild its cached scalers for every new format and size.
  const struct { int width, height; } sizes[] = {{64, 48}, {33, 17}, {2, 2}, {1, 1}};
  TBitmapConverter converter;
  for (AVPixelFormat format : formats)
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(lav::av_get_pix_fmt_name(format)) + " " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      // GRAY8 carries no colour, so a mid grey is used; any other colour could not come back.
      const bool gray = format == AV_PIX_FMT_GRAY8;
      // Flat colour: chroma subsampling cannot blur it.
      const std::uint32_t colour = gray ? 0x808080 : 0x3070c0;
      TBitmap source(size.width, size.height);
      source.Fill(colour);
      FramePtr frame = MakeFrame(format, size.width, size.height);
      ASSERT_TRUE(converter.BitmapToFrame(source, *frame));
      ASSERT_TRUE(converter.FrameToBitmap(*frame));
      ASSERT_EQ(converter.Bitmap().Width(), size.width);
      ASSERT_EQ(converter.Bitmap().Height(), size.height);
      // Only the four corners are checked, each within 8 per channel; for a 1x1 frame all four are
      // the same pixel.
      for (int y : {0, size.height - 1})
        for (int x : {0, size.width - 1})
          EXPECT_LE(Distance(converter.Bitmap().Pixel(x, y), colour), 8)
              << std::hex << converter.Bitmap().Pixel(x, y) << " at " << std::dec << x << "," << y;
    }
}

// A 24-bit BGR picture whose rows are longer than the bitmap's is copied row by row.
TEST_F(PictureConverter, CopiesPaddedBGRRows) {
  // Each 64-byte source row holds 7*3 = 21 bytes of pixels; the rest is padding filled with 0xee.
  const int width = 7, height = 3, line = 64;
  std::vector<std::uint8_t> pixels(line * height, 0xee);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      pixels[y * line + x * 3] = static_cast<std::uint8_t>(y);  // blue
      pixels[y * line + x * 3 + 1] = static_cast<std::uint8_t>(x);
      pixels[y * line + x * 3 + 2] = 200;
    }
  // The unlisted planes and line sizes are zero-initialised.
  const std::uint8_t* planes[4] = {pixels.data()};
  const int lines[4] = {line};
  TBitmapConverter converter;
  ASSERT_TRUE(converter.PictureToBitmap(planes, lines, AV_PIX_FMT_BGR24, width, height));
  // At (6,2): blue 2, green 6, red 200 (0xc8), packed as 0x0206c8.
  EXPECT_EQ(converter.Bitmap().Pixel(6, 2), 0x0206c8u);
  // The byte just after row 0's last pixel is 0, not 0xee, so the source's padding is not copied
  // into the bitmap.
  EXPECT_EQ(converter.Bitmap().ScanLine(0)[width * 3], 0) << "row padding stays clear";
}

TEST_F(PictureConverter, RefusesWhatCannotBeConverted) {
  TBitmapConverter converter;
  FramePtr good = MakeFrame(AV_PIX_FMT_YUV420P, 8, 8);
  ASSERT_TRUE(converter.FrameToBitmap(*good));

  // A shallow copy that shares good's buffers; only its fields are changed, and good still owns
  // and frees the buffers.
  AVFrame frame = *good;
  frame.format = AV_PIX_FMT_VAAPI;  // hardware surface: no pixels to read
  EXPECT_FALSE(converter.FrameToBitmap(frame));
  frame.format = AV_PIX_FMT_NONE;
  EXPECT_FALSE(converter.FrameToBitmap(frame));
  frame.format = 100000;
  EXPECT_FALSE(converter.FrameToBitmap(frame));
  frame = *good;
  frame.width = 0;
  EXPECT_FALSE(converter.FrameToBitmap(frame));
  frame = *good;
  frame.height = -4;
  EXPECT_FALSE(converter.FrameToBitmap(frame));
  frame = *good;
  frame.data[0] = nullptr;
  EXPECT_FALSE(converter.FrameToBitmap(frame));
  EXPECT_EQ(converter.Bitmap().Width(), 8) << "a failed conversion keeps the last bitmap";

  // BitmapToFrame fails when the bitmap's size differs from the frame's.
  TBitmap wrongSize(9, 8);
  EXPECT_FALSE(converter.BitmapToFrame(wrongSize, *good));
  frame = *good;
  frame.format = AV_PIX_FMT_VAAPI;
  EXPECT_FALSE(converter.BitmapToFrame(converter.Bitmap(), frame));

  // After Reset the bitmap is empty, and the converter works again on the next frame.
  converter.Reset();
  EXPECT_TRUE(converter.Bitmap().Empty());
  EXPECT_TRUE(converter.FrameToBitmap(*good));
}
