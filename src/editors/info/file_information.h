#pragma once
// The facts the information window shows, read from the probe's information text and its
// stream queries.
#include <cstddef>
#include <string>

#include "media/custom_av_probe.h"

namespace vm {

struct TFileInformation {
  std::string Name;          // Edit1: file name without folder
  std::string Duration;      // Edit2
  std::string BitRate;       // Edit3: "1234 kbps"
  std::string Folder;        // edit4: with a trailing '/'
  std::string Size;          // edit5
  std::string Created;       // edit6: "2010-05-03,14:22:07"
  std::string VideoCodec;    // edit7
  std::string PictureSize;   // edit8: "320 X 240 pixels"
  std::string FrameRate;     // edit9: "29.97 fps"
  std::string AudioCodec;    // edit10
  std::string AudioBitRate;  // edit11: "128 kbps"
  std::string SampleRate;    // edit12: "44100 Hz"
  std::string Channels;      // edit13
};

// The value after `label` up to `stop`, looked for at most `span` characters from where the
// label starts (to the end of the span when `stop` is not there); empty without the label.
std::string ValueAfter(const std::string& text, const std::string& label, char stop, std::size_t span = 51);

// "#.##": at most two decimals, no trailing zeros (30000/1001 -> "29.97", 25 -> "25").
std::string TwoDecimals(double value);

// The file's creation time in local time, "YYYY-MM-DD,hh:mm:ss" (the last change when the
// file system keeps no birth time); empty when the file cannot be read.
std::string FileCreationText(const std::string& path);

// Opens `path` with the probe and reads the facts; the probe stays open for the caller to
// close. False (probe closed) when the file cannot be opened.
bool ReadFileInformation(TCustomAVProbe& probe, const std::string& path, TFileInformation& info);

}  // namespace vm
