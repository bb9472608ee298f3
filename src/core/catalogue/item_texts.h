#pragma once
// The texts the quick-setting combo boxes show for an entry's values; the catalogue's value
// lists are matched against them as plain text.
#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// The frame-rate item of a profile that keeps the source's frame rate.
inline constexpr const char* kSourceFrameRateText = "Auto";

std::string FrameSizeText(int width, int height);          // "176*144"
std::string VideoBitrateText(std::int64_t bitsPerSecond);  // "256 kbps" (div 1000)
// "15 fps", "29.97 fps"; kSourceFrameRateText for a rate of 0 or less: the source's rate is kept.
std::string FrameRateText(double framesPerSecond);
std::string AudioBitrateText(std::int64_t bitsPerSecond);  // "128 kbps", "12.2 kbps"
std::string SampleRateText(std::int64_t hertz);            // "44100 Hz"
std::string ChannelsText(int channels);               // "1 Channel Mono", "2 Channels Stereo", "6 Channels"
std::string EncoderText(const std::string& encoder);  // "Default" when empty

// A value list split at its commas, each item trimmed; an empty list has no items.
std::vector<std::string> SplitList(const std::string& list);
// Index of `text` among the items, or -1 (nothing selected).
int IndexOfItem(const std::vector<std::string>& items, const std::string& text);

// Height of a profile item of the profile menu for its description (width is 380).
int ProfileMenuItemHeight(const std::string& description);

}  // namespace vm
