#pragma once
// Reading an entry's values back from the texts the user picked or typed in the quick-setting
// boxes. Each keeps the old value when the text holds no usable number.
#include <cstdint>
#include <string>

namespace vm {

// "320*240" sets both; each side that is not an integer keeps its old value; no "*" changes nothing.
void FrameSizeFromText(const std::string& text, int& width, int& height);
// "384 kbps" -> 384000; the old value (rounded down to whole kbit/s) when not an integer.
std::int64_t VideoBitrateFromText(const std::string& text, std::int64_t old);
// "12.2 kbps" -> 12200; rounded to the nearest bit/s.
std::int64_t AudioBitrateFromText(const std::string& text, std::int64_t old);
// The leading digits and points: "29.97 fps" -> 29.97; "Auto" -> 0 (the source's rate).
double FrameRateFromText(const std::string& text, double old);
// The leading digits and points as an integer: "44100 Hz" -> 44100.
std::int64_t SampleRateFromText(const std::string& text, std::int64_t old);
// The first character as a digit: "2 Channels Stereo" -> 2.
int ChannelsFromText(const std::string& text, int old);
// The whole text as an integer (TV norm, volume).
int IntegerFromText(const std::string& text, int old);

// A target size in megabytes (1,000,000 bytes): "25M", "25 MB", "800K", "1.5G" or plain
// megabytes ("25"); false for anything else, or outside 1 KB to 1 TB.
bool ParseTargetSize(const std::string& text, double& megabytes);
// The target size box: "None" or an empty text -> 0 (no target); else as ParseTargetSize,
// the old value when the text holds none.
double TargetSizeFromText(const std::string& text, double old);
// "None", "25 MB", "1.5 MB".
std::string TargetSizeText(double megabytes);
// What the target size boxes offer besides the typed values.
inline constexpr const char* kNoTargetSizeText = "None";

}  // namespace vm
