#pragma once
// The option records that describe each input and output of a conversion task, and the
// records the transcoder hands to its event handlers.
#include <cstdint>
#include <string>

#include "common/bitmap.h"
#include "common/text_format.h"

namespace vm {

struct TInputOptions {
  std::string FileName;  // UTF-8; empty: the name passed to the call
  std::string FileFormat;
  std::int64_t StartTime = kNoTime;  // microseconds
  int ProgramID = -1;
  std::string ExtOptions;
};

struct TStreamInfo {
  double TimeStamp = -1.0;  // < 0 none, 0 now, > 0 that local date-time (days since 1899-12-30)
  int Year = -1;
  int Track = -1;
  std::string Title, Author, Copyright, Comment, Album, Genre;
};

struct TOutputOptions {
  std::string FileName;
  std::string FileExt;
  std::string FileFormat;
  int PacketSize = -1;
  int MuxRate = -1;
  float MuxDelay = -1.0f;
  float MuxPreload = -1.0f;
  std::string AudioCodec;
  std::string AudioPreset;
  bool DisableAudio = false;
  int AudioVolume = -1;
  int AudioChannels = -1;
  int AudioSampleRate = -1;
  int AudioBitrate = -1;
  int AudioBitrateTolerance = -1;
  std::string AudioLanguage;
  int AudioSync = 0;
  std::string AudioTag;
  std::string VideoCodec;
  std::string VideoPreset;
  bool DisableVideo = false;
  std::string FrameRate;
  std::string FrameSize;
  std::string FrameAspectRatio;
  int CropTop = -1, CropBottom = -1, CropLeft = -1, CropRight = -1;
  int PadTop = -1, PadBottom = -1, PadLeft = -1, PadRight = -1;
  std::uint32_t PadColor = 0;  // 0x00BBGGRR
  int GOPSize = -1;
  int VideoBitrate = -1;
  int MaxRate = -1;
  int MinRate = -1;
  int BitrateTolerance = -1;
  int BufSize = -1;
  int VideoSync = -1;
  std::string VideoTag;
  std::string VideoFilters;
  std::string VideoLanguage;
  std::string SubtitleCodec;
  std::string SubtitlePreset;
  bool DisableSubtitle = false;
  std::string SubtitleLanguage;
  bool InputSync = false;
  bool CopyTimestamps = false;
  std::int64_t StartTime = kNoTime;
  std::int64_t Duration = kNoTime;
  TStreamInfo StreamInfo;
  int Target = 0;       // 1 vcd, 2 svcd, 3 dvd
  int TargetNorm = 0;   // 0 auto, 1 pal, 2 ntsc
  int DefaultNorm = 1;  // 1 pal, else ntsc
  bool CustomHook = false;
  bool Join = false;
  std::string ExtOptions;
  int Tag = 0;
  int AudioTrack = 0;  // the source audio track: 0 the default one, 1..n, -1 all (audio_tracks.h)
  // The streams set to "copy" because the source's already are what the profile makes:
  // 1 sound, 2 pictures; told to the user when the task is done.
  int FitCopies = 0;
  // Bytes the output may take at most (0: no limit); VideoBitrate is the first pass's rate.
  std::int64_t TargetSize = 0;
};

void InitInputOptions(TInputOptions& options);
void InitOutputOptions(TOutputOptions& options);

struct THookInfo {
  int TaskIndex = 0;
  TBitmap* Bitmap = nullptr;
  int FrameNumber = 0;
  std::int64_t PTS = 0;
  bool Update = true;
  bool StopHook = false;
};

struct TPreviewInfo {
  int TaskIndex = 0;
  const TBitmap* Bitmap = nullptr;
  int FrameNumber = 0;
  std::int64_t PTS = 0;
};

struct TProgressInfo {
  int TaskIndex = 0;
  int FileIndex = 0;
  int FrameNumber = 0;
  int FPS = 0;
  float Quality = 0;
  float BitRate = 0;
  std::int64_t CurrentSize = 0;
  std::int64_t CurrentDuration = 0;
  std::int64_t TotalDuration = -1;
};

struct TTerminateInfo {
  int TaskIndex = 0;
  bool Finished = false;
  bool Exception = false;
  std::string ExceptionMsg;
  // µs from the output's start: how far the kept sound and pictures were read; -1 unknown.
  std::int64_t ReadEnd = -1;
  // Said with a finished task's state: what the user should know (tracks not kept, a source
  // that ends before its header says); several are joined with "; ".
  std::string Note;
};

}  // namespace vm
