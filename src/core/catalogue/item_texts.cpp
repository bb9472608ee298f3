/*
 * Turns an entry's numeric output settings into the texts the quick-setting boxes show, splits a
 * catalogue value list into items and finds a text among them, and sizes profile menu items. The
 * texts must match the list items character for character, because IndexOfItem compares plain
 * strings.
 */
#include "core/catalogue/item_texts.h"

#include "common/text_format.h"

namespace vm {

std::string FrameSizeText(int width, int height) {
  return Format("%d*%d", width, height);
}

std::string VideoBitrateText(std::int64_t bitsPerSecond) {
  // Integer division truncates, so 255999 bit/s shows as "255 kbps".
  return Format("%lld kbps", static_cast<long long>(bitsPerSecond / 1000));
}

std::string FrameRateText(double framesPerSecond) {
  if (framesPerSecond <= 0) return kSourceFrameRateText;
  return FormatGeneral(framesPerSecond) + " fps";
}

std::string AudioBitrateText(std::int64_t bitsPerSecond) {
  return FormatGeneral(static_cast<double>(bitsPerSecond) / 1000) + " kbps";
}

std::string SampleRateText(std::int64_t hertz) {
  return Format("%lld Hz", static_cast<long long>(hertz));
}

std::string ChannelsText(int channels) {
  switch (channels) {
    case 1:
      return "1 Channel Mono";
    case 2:
      return "2 Channels Stereo";
    case 6:
      return "6 Channels";
    default:
      // Any other count shows as the bare number, so 4 becomes "4".
      return std::to_string(channels);
  }
}

std::string EncoderText(const std::string& encoder) {
  return encoder.empty() ? "Default" : encoder;
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  // Only a list that is empty after trimming gives no items. "a,,b," gives "a", "", "b" and "".
  if (Trim(list).empty()) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    items.push_back(Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

int IndexOfItem(const std::vector<std::string>& items, const std::string& text) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return static_cast<int>(i);
  return -1;
}

int ProfileMenuItemHeight(const std::string& description) {
  // Counted in characters, not bytes, so accented descriptions wrap like plain ones.
  int length = 0;
  for (const unsigned char c : description)
    if ((c & 0xC0) != 0x80) ++length;
  // The row count is the ceiling of length/63 plus one, at 17 each, plus 10. So 0 characters give
  // 27, 63 give 44 and 64 give 61.
  return 17 * ((length + 62) / 63 + 1) + 10;
}

}  // namespace vm
