#pragma once
// The copy of an entry's output settings that the profile settings window takes when it
// opens, so that Cancel can put them back.
#include <cstdint>
#include <string>

#include "core/catalogue/tree_entry.h"

namespace vm {

struct TSettingsCopy {
  // The profile too: a profile saved meanwhile becomes the entry's, and Cancel undoes that.
  int ProfileIndex = -1;
  std::string ProfileName;
  int Width = 0;
  int Height = 0;
  std::int64_t VideoBitrate = 0;
  double FrameRate = 0;
  std::int64_t SampleRate = 0;
  std::int64_t AudioBitrate = 0;
  int Channels = 0;
  int Interpolation = 0;
  int ResizeStyle = 0;
  int Zoom = 0;
  std::string AudioEncoder;
  std::string VideoEncoder;
  int Norm = 0;
  int Formate = 0;
  // Cancel keeps the aspect and volume the entry had before, as every other setting.
  std::string Aspect;
  int Volume = -1;
  bool UserSize = false;
  bool KeepHdr = false;
  int AudioTrack = 0;
  bool SubtitlesOff = false;
  int CopyStreams = 0;
  double TargetSize = 0;

  static TSettingsCopy Take(const TTree& entry);
  // Puts the values back; the estimate follows them.
  void RestoreInto(TTree& entry) const;
};

}  // namespace vm
