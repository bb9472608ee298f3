/*
 * Checks the memory layout of TBitmap. Each row holds three bytes per pixel, padded up to a
 * multiple of four. Row 0 comes first in memory, and each pixel is stored blue, green, red.
 */
#include "common/bitmap.h"

#include <gtest/gtest.h>

using vm::TBitmap;

TEST(Bitmap, RowsArePaddedToFourBytesTopRowFirst) {
  for (int w : {1, 2, 3, 4, 5, 176}) {
    TBitmap bmp(w, 3);
    EXPECT_EQ(bmp.BytesPerLine() % 4, 0) << w;
    EXPECT_GE(bmp.BytesPerLine(), w * 3);
    EXPECT_LT(bmp.BytesPerLine(), w * 3 + 4);
    EXPECT_EQ(bmp.SizeInBytes(), static_cast<std::size_t>(bmp.BytesPerLine()) * 3);
  }
  TBitmap bmp(3, 2);
  bmp.SetPixel(1, 0, 0x00332211);  // 0x00BBGGRR
  const std::uint8_t* row0 = bmp.ScanLine(0);
  EXPECT_EQ(row0[3], 0x33);  // blue first in memory
  EXPECT_EQ(row0[4], 0x22);
  EXPECT_EQ(row0[5], 0x11);
  EXPECT_EQ(bmp.Pixel(1, 0), 0x00332211u);
  // Width 3 gives 9 bytes of pixels, padded to 12, so row 1 starts 12 bytes after row 0.
  EXPECT_EQ(bmp.ScanLine(1) - bmp.ScanLine(0), 12);
  const vm::TBitmapView view = bmp.View();
  EXPECT_EQ(view.bits, bmp.Bits());
  EXPECT_EQ(view.bytesPerLine, 12);
}
