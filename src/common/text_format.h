#pragma once
// The program's number, time and size texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

// 64-bit microsecond value meaning "unset or unknown".
inline constexpr std::int64_t kNoTime = INT64_MIN;

// "%.2d:%.2d:%.2d.%.3d" from microseconds, hours not wrapped; "N/A" for kNoTime.
std::string FormatTime(std::int64_t microseconds);

// "%d Byte", "%.2f KB", "%.2f MB", "%.2f GB" in multiples of 1024: a unit is used once
// the size is more than one of it.
std::string FormatSize(std::int64_t bytes);

// General decimal form: at most 15 significant digits, no trailing zeros, and no
// exponent unless the value is very large or very small (29.97, 1.22222222222222).
// Always with a decimal point: these texts go to files, profiles and the codec libraries,
// so the user's locale must not turn them into "29,97".
std::string FormatGeneral(double value);

// Decimal numbers read with a point whatever the locale. LeadingDecimal reads the longest
// number at the start (after blanks, an optional sign) like strtod, 0 when there is none;
// `used` gets the characters read (0: no number). TextToFloat wants the whole text as one
// finite number.
double LeadingDecimal(std::string_view text, std::size_t* used = nullptr);
bool TextToFloat(std::string_view text, double& value);

// printf into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ASCII case-insensitive comparison and lower-casing, for names and keys.
bool SameText(const std::string& a, const std::string& b);
std::string LowerCase(std::string s);
std::string Trim(const std::string& s);

}  // namespace vm
