#pragma once
// TTree: the record of every node of the conversion list (entries, files of a merged item,
// option nodes and their detail lines). A new record is all zero and empty.
#include <cstdint>
#include <string>

namespace vm {

struct TTree {
  std::string FilePath;  // source path; a merged item's name
  std::string FileName;  // column "File Name"
  int ID = 0;
  std::string DurationText;
  std::string SizeText;
  std::string ProfileName;    // "---" while no profile is set
  std::string EstimatedSize;  // "---" while no profile is set
  std::string State;          // "---", "Ready", "Waiting", "Converting", "Done"
  std::string OutputBase;     // names the output file
  std::int64_t Duration = 0;  // microseconds
  int ProfileIndex = 0;       // -1 while none
  bool HasAudio = false;
  bool HasVideo = false;
  int SourceWidth = 0;  // the picture as shown (turned upright), in stored pixels
  int SourceHeight = 0;
  double SourcePixelAspect = 0;  // width over height of a source pixel; 0 unknown (square)
  std::string FourCC;
  std::string Extension;
  int Width = 0;  // 0 x 0: audio only
  int Height = 0;
  std::string Aspect;  // empty or "Auto": keep the source's shape
  std::int64_t VideoBitrate = 0;
  double FrameRate = 0;
  std::int64_t SampleRate = 0;
  std::int64_t AudioBitrate = 0;
  int Channels = 0;
  int Interpolation = 0;
  int ResizeStyle = 0;
  int Zoom = 0;
  std::string AudioEncoder;  // empty or "Default": the container's default
  std::string VideoEncoder;
  int Norm = 0;
  int Volume = 0;  // -1 keeps the source's volume
  int Formate = 0;
  bool EffectOn = false;
  bool EffectWholeFrame = false;
  double EffectScaleX = 0;
  double EffectScaleY = 0;
  int EffectLeft = 0;
  int EffectTop = 0;
  int EffectRight = 0;
  int EffectBottom = 0;
  int BandLeft = 0;
  int BandTop = 0;
  int BandRight = 0;
  int BandBottom = 0;
  int Brightness = 0;
  int Mosaic = 0;
  int Contrast = 0;
  int Saturation = 0;
  int Blur = 0;
  int Sharpen = 0;
  int Emboss = 0;
  int Noise = 0;
  int OldFilm = 0;
  int Red = 0;
  int Green = 0;
  int Blue = 0;
  bool IsMerged = false;
  bool ClipOn = false;
  std::int64_t ClipStart = 0;
  std::int64_t ClipEnd = 0;
  bool CropOn = false;
  int CropLeft = 0;
  int CropRight = 0;
  int CropTop = 0;
  int CropBottom = 0;
  int CropBandLeft = 0;
  int CropBandRight = 0;
  int CropBandTop = 0;
  int CropBandBottom = 0;
  double CropScaleX = 0;
  double CropScaleY = 0;
  int EdgeLeft = 0;  // the kept rectangle in source pixels: what the conversion crops to
  int EdgeRight = 0;
  int EdgeTop = 0;
  int EdgeBottom = 0;
  // The temporary files a run is writing for this entry, one a line: kept with the list so
  // that the next start removes what a killed run left behind.
  std::string PartFiles;
  // Width x Height was typed by the user (quick box, profile settings, --size) and is used
  // exactly, with bars; a profile's own size is a box the picture is fitted into.
  bool UserSize = false;
  bool KeepHdr = false;  // the profile setting "Keep HDR"
  // The source's audio tracks as the list names them ("eng, 2 channels"), one a line, and the
  // one to convert: 0 the default track, 1..n that track, -1 all (engine/audio_tracks.h).
  std::string AudioTracks;
  int AudioTrack = 0;
  // The profile settings or the command line leave the source's subtitle tracks out.
  bool SubtitlesOff = false;
  // Said after the state in the list ("the source ends at 00:00:01.7"); not kept.
  std::string StateNote;
  // The source streams copied instead of converted when they already fit: kCopyAudio,
  // kCopyVideo (catalogue/format.h); lists from before keep converting everything.
  int CopyStreams = 0;
  // Megabytes (1,000,000 bytes) the output may take at most; 0: no target. The video rate
  // then follows from the duration, and encoders that can run two passes.
  double TargetSize = 0;

  bool operator==(const TTree&) const = default;
};

// The texts of a fresh top-level entry before any profile is applied.
inline constexpr const char* kNoProfileText = "---";
// State of an entry whose source file (or a file of its merged item) is gone; it is not converted.
inline constexpr const char* kMissingState = "Missing";

}  // namespace vm
