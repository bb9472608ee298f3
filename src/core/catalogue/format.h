#pragma once
// One output profile: a container (by extension), default settings and the value lists the
// user may pick from.
#include <cstdint>
#include <string>

namespace vm {

struct TFormat {
  int ProfileNo = 0;
  std::string Extension;  // with its dot, e.g. ".3gp"
  std::string FourCC;
  std::string IconName;  // picture data/<IconName>.png
  int categoryid = 0;
  std::string Name;
  std::string Description;
  std::string SizeList;  // "176*144,320*240"
  std::string FrameRateList;
  std::string VideoBitrateList;
  std::string AudioBitrateList;
  std::string SampleRateList;
  std::string ChannelsList;
  std::string AudioEnclist;
  std::string VideoEnclist;
  int Width = 0;  // 0 for an audio-only profile
  int Height = 0;
  std::int64_t Video_Bitrate = 0;  // bits per second
  double Frame_Rate = 0;
  std::int64_t Sample_Rate = 0;
  std::int64_t Audio_Bitrate = 0;  // bits per second
  int Channels = 0;
  int Interpolation = 0;
  int ResizeStyle = 0;
  int Zoom = 0;
  std::string AudioEncoder;  // empty: the container's default
  std::string VideoEncoder;
  int Norm = 0;  // 0 automatic, 1 PAL, 2 NTSC
  int Formate = 0;
  bool KeepHdr = false;         // H.265/AV1: HDR sources stay 10-bit HDR instead of becoming SDR
  bool AllAudioTracks = false;  // every source audio track is converted (MKV and MP4 keep them)
  // The source streams copied when they already fit (kCopyAudio, kCopyVideo); -1: the
  // default for the profile's kind (ProfileCopyStreams).
  int CopyStreams = -1;
  double TargetSize = 0;  // MB the output may take at most (user profiles); 0: none

  bool HasVideo() const { return Width != 0; }
};

// Encoders that can keep HDR pictures (10-bit H.265 and AV1): "Keep HDR" applies to them.
inline bool CanKeepHdr(const std::string& videoEncoder) {
  return videoEncoder == "libx265" || videoEncoder == "libsvtav1" || videoEncoder == "libaom-av1";
}

inline constexpr int kCopyAudio = 1;
inline constexpr int kCopyVideo = 2;

// The profile's own choice, else sound always, and pictures too in the general MP4, MKV and
// MOV profiles: a device may not play every profile and level a source carries.
inline int ProfileCopyStreams(const TFormat& f) {
  if (f.CopyStreams >= 0) return f.CopyStreams & (kCopyAudio | kCopyVideo);
  const bool general = f.categoryid == 1 && f.FourCC != "PSP " && f.FourCC != "PS3 " &&
                       (f.Extension == ".mp4" || f.Extension == ".mkv" || f.Extension == ".mov");
  return kCopyAudio | (general ? kCopyVideo : 0);
}

}  // namespace vm
