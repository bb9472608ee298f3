/*
 * Turns times, sizes and doubles into display text, reads decimals back, and compares and cleans
 * strings byte by byte. Format is the printf-style base for the time and size text. FormatGeneral
 * and the decimal readers use to_chars and from_chars, which ignore the locale, and both readers
 * share ReadDecimal.
 */
#include "common/text_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vm {

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // A first pass measures the length; args is copied because a va_list can be walked only once.
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  // Empty output or a format error gives an empty string.
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    // The extra byte holds vsnprintf's terminating NUL, which is cut off below.
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

std::string FormatTime(std::int64_t microseconds) {
  if (microseconds == kNoTime) return "N/A";
  const bool negative = microseconds < 0;
  // Negated as unsigned, so even the most negative value has a magnitude.
  const std::uint64_t us =
      negative ? 0 - static_cast<std::uint64_t>(microseconds) : static_cast<std::uint64_t>(microseconds);
  const std::uint64_t totalMs = us / 1000;
  const std::uint64_t totalSec = totalMs / 1000;
  // For example, 3723004000 microseconds gives 01:02:03.004. Hours are not wrapped at 24.
  return Format(
      "%s%.2llu:%.2llu:%.2llu.%.3llu", negative ? "-" : "", static_cast<unsigned long long>(totalSec / 3600),
      static_cast<unsigned long long>(totalSec / 60 % 60), static_cast<unsigned long long>(totalSec % 60),
      static_cast<unsigned long long>(totalMs % 1000));
}

std::string FormatSize(std::int64_t bytes) {
  constexpr double kKB = 1024.0, kMB = kKB * 1024, kGB = kMB * 1024;
  const double b = static_cast<double>(bytes);
  // The comparisons are strict, so 1024 prints as "1024 Byte" and 1536 as "1.50 KB".
  if (b > kGB) return Format("%.2f GB", b / kGB);
  if (b > kMB) return Format("%.2f MB", b / kMB);
  if (b > kKB) return Format("%.2f KB", b / kKB);
  return Format("%lld Byte", static_cast<long long>(bytes));
}

std::string FormatGeneral(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  auto dropTrailingZeros = [](std::string s) {
    // Only text with a point is trimmed, so "100" keeps its zeros.
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    return s;
  };
  // Round to 15 significant digits first, then decide between fixed and exponent.
  char digits[64];
  auto done = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14);
  const std::string scientific(digits, done.ptr);
  const std::size_t e = scientific.find('e');
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  // 1e15 becomes "1E15" and 1e-6 becomes "1E-6", while 0.0001 stays fixed as "0.0001".
  if (exponent >= 15 || exponent < -5)
    return dropTrailingZeros(scientific.substr(0, e)) + (exponent < 0 ? "E-" : "E") +
           std::to_string(std::abs(exponent));
  // Keeps the 15 significant digits: exponent -4 gives 18 decimals, and exponent 14 gives none.
  const int decimals = std::max(0, 14 - exponent);
  done = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  const std::string out = dropTrailingZeros(std::string(digits, done.ptr));
  return out == "-0" ? "0" : out;
}

namespace {

// The number at the start of `text`, after blanks and an optional sign.
std::errc ReadDecimal(std::string_view text, double& value, std::size_t& used) {
  // Blanks and one '+' are skipped here by hand. "+-1" keeps its '+', so from_chars rejects it
  // rather than reading -1.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // from_chars takes a minus but no plus.
  if (i + 1 < text.size() && text[i] == '+' && text[i + 1] != '-') ++i;
  value = 0;
  used = 0;
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  // used counts from the start of the text, blanks and sign included. When the number is out of
  // range, value stays 0.
  if (error != std::errc::invalid_argument) used = static_cast<std::size_t>(end - text.data());
  return error;
}

}  // namespace

double LeadingDecimal(std::string_view text, std::size_t* used) {
  double value = 0;
  std::size_t n = 0;
  ReadDecimal(text, value, n);
  // "12.5px" gives 12.5 with used 4, and "px" gives 0 with used 0.
  if (used) *used = n;
  return value;
}

bool TextToFloat(std::string_view text, double& value) {
  double v = 0;
  std::size_t used = 0;
  // The whole text must be one finite number: " 2.5" passes, while "2.5 ", "inf" and "1e999" fail.
  if (ReadDecimal(text, v, used) != std::errc() || used == 0 || used != text.size() || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every byte up to the space character, control characters included, counts as blank.
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace vm
