#include "core/catalogue/quick_setting_values.h"

#include <cmath>

#include "common/text_format.h"
#include "core/catalogue/format_dat_reader.h"
#include "core/catalogue/item_texts.h"

namespace vm {

namespace {

std::string FirstWord(const std::string& text) {
  return text.substr(0, text.find(' '));
}

std::string LeadingNumber(const std::string& text) {
  std::size_t n = 0;
  while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) ++n;
  return text.substr(0, n);
}

}  // namespace

void FrameSizeFromText(const std::string& text, int& width, int& height) {
  const std::size_t star = text.find('*');
  if (star == std::string::npos) return;
  int v = 0;
  if (StrictInt32(text.substr(0, star), v)) width = v;
  if (StrictInt32(text.substr(star + 1), v)) height = v;
}

std::int64_t VideoBitrateFromText(const std::string& text, std::int64_t old) {
  if (text.empty()) return old;
  int kbps = 0;
  if (!StrictInt32(FirstWord(text), kbps)) return old / 1000 * 1000;
  return static_cast<std::int64_t>(kbps) * 1000;
}

std::int64_t AudioBitrateFromText(const std::string& text, std::int64_t old) {
  if (text.empty()) return old;
  double kbps = static_cast<double>(old) / 1000;
  TextToFloat(FirstWord(text), kbps);
  return std::llround(kbps * 1000);
}

double FrameRateFromText(const std::string& text, double old) {
  if (text == kSourceFrameRateText) return 0;
  double v = old;
  return TextToFloat(LeadingNumber(text), v) ? v : old;
}

std::int64_t SampleRateFromText(const std::string& text, std::int64_t old) {
  int v = 0;
  return StrictInt32(LeadingNumber(text), v) ? v : old;
}

int ChannelsFromText(const std::string& text, int old) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return old;
  return text[0] - '0';
}

int IntegerFromText(const std::string& text, int old) {
  int v = 0;
  return StrictInt32(text, v) ? v : old;
}

}  // namespace vm
