/*
 * Parses the quick-setting box texts back into an entry's numeric values. Each parser falls back
 * to the caller's old value when the text yields no number. The target size functions also convert
 * between megabytes and the "None" and "25 MB" texts.
 */
#include "core/catalogue/quick_setting_values.h"

#include <cctype>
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
  // Stops at the first character that is not a digit or '.', so "29.97 fps" gives "29.97" and
  // "fps" gives "".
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
  // A non-integer text keeps the old rate truncated to whole kbit/s: old 256789 gives 256000. An
  // empty text keeps the old rate exactly.
  if (!StrictInt32(FirstWord(text), kbps)) return old / 1000 * 1000;
  return static_cast<std::int64_t>(kbps) * 1000;
}

std::int64_t AudioBitrateFromText(const std::string& text, std::int64_t old) {
  if (text.empty()) return old;
  // kbps starts from the old rate in kbit/s, so if TextToFloat leaves it unchanged, the old rate
  // comes back rounded to whole bit/s.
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
  // "44.1 kHz" gives "44.1", which is not an integer, so the old rate stays.
  return StrictInt32(LeadingNumber(text), v) ? v : old;
}

int ChannelsFromText(const std::string& text, int old) {
  // Only the first character is read, so "10" gives 1.
  if (text.empty() || text[0] < '0' || text[0] > '9') return old;
  return text[0] - '0';
}

int IntegerFromText(const std::string& text, int old) {
  int v = 0;
  return StrictInt32(text, v) ? v : old;
}

}  // namespace vm

namespace vm {

bool ParseTargetSize(const std::string& text, double& megabytes) {
  std::string number = Trim(text);
  // "MB" and "M" alike; the unit's letter decides the scale.
  if (number.size() > 1 && (number.back() == 'B' || number.back() == 'b')) number.pop_back();
  double scale = 1;
  if (!number.empty()) {
    const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(number.back())));
    // "25 MB" loses its 'B', leaving 'M' (scale 1), so it gives 25. "800K" gives 0.8 and "1.5G"
    // gives 1500. A lone "B" is kept and then fails the digit test.
    if (unit == 'K' || unit == 'M' || unit == 'G') {
      scale = unit == 'K' ? 0.001 : unit == 'G' ? 1000 : 1;
      number.pop_back();
    }
  }
  number = Trim(number);
  double value = 0;
  // A leading sign is rejected here, so "-5" fails before TextToFloat is reached.
  if (number.empty() || !((number[0] >= '0' && number[0] <= '9') || number[0] == '.') ||
      !TextToFloat(number, value) || !std::isfinite(value))
    return false;
  value *= scale;
  // Below a kilobyte nothing is left for a picture; above a terabyte is a slip of the keys.
  if (value < 0.001 || value > 1e6) return false;
  megabytes = value;
  return true;
}

double TargetSizeFromText(const std::string& text, double old) {
  const std::string t = Trim(text);
  if (t.empty() || t == kNoTargetSizeText) return 0;
  double megabytes = 0;
  return ParseTargetSize(t, megabytes) ? megabytes : old;
}

std::string TargetSizeText(double megabytes) {
  if (megabytes <= 0) return kNoTargetSizeText;
  return Format("%g MB", megabytes);
}

}  // namespace vm
