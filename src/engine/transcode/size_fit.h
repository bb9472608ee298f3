#pragma once
// Fitting an output to a size: a first pass writes the encoder's statistics into a folder of
// its own, a second encodes by them, and an output that still comes out over the size is
// encoded again at a lower rate (the statistics still hold).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vm {

class TCustomFFmpeg;

// One pass of a fitted output.
struct TPassRequest {
  int Pass = 0;             // 1 or 2; 0: a single pass at the rate (no statistics)
  int VideoBitrate = 0;     // bit/s
  std::string StatsPrefix;  // the pass log's name without "-N.log"
  std::string OutputName;   // pass 1 writes a discarded file into the statistics folder
};

// Builds a fresh task with the records of the fitted one, set for one pass; null with
// `error` set when it cannot be opened.
using TPassTaskFactory =
    std::function<std::unique_ptr<TCustomFFmpeg>(const TPassRequest&, std::string& error)>;

struct TSizeFit {
  std::string Encoder;  // the video encoder's name
  std::int64_t TargetBytes = 0;
  int VideoBitrate = 0;
  std::string OutputName;
  TPassTaskFactory MakeTask;
};

// Share of the target an output may take at least; the rest of the way up is the margin
// that keeps it under.
inline constexpr double kFitLowest = 0.95;
// Where a corrected pass aims, as a share of the target.
inline constexpr double kFitAim = 0.975;
// Second passes after the first one when the output misses.
inline constexpr int kFitRetries = 3;
// The highest video rate a second pass is given, bit/s.
inline constexpr double kFitHighestRate = 2e9;

// The encoders that run two passes: x264, x265, VP8/VP9 (libvpx), AV1 (libaom), MPEG-4.
bool EncodesTwoPass(const std::string& encoderName);

// Encoders that hand out their first pass's statistics once, when drained, rather than
// a line per picture (libvpx, libaom).
bool StatsWhenDrained(const std::string& encoderName);

// The video rate of the next try, from what the last one at `rate` wrote: the bytes other
// than the video's (audio, container) stay, the video's scale to fill the aim.
int CorrectedVideoBitrate(int rate, std::int64_t outputBytes, std::int64_t videoBytes,
                          std::int64_t targetBytes);

// The native MPEG-4 encoder's second pass fails inside the codec library (and takes the
// process with it) when its rate cannot be met even at the coarsest quantiser. The bytes the
// pictures need at least by its own estimate, from the first pass's log; 0 when it holds none.
double Mpeg4LeastVideoBytes(const std::string& passLog);
// How far above that estimate a rate must stay: the estimate is the library's, met loosely.
inline constexpr double kMpeg4RateReserve = 1.25;
inline constexpr char kTargetTooSmallForEncoderText[] =
    "The target size is too small for this video with this encoder: please choose a larger target or "
    "another encoder.";

// A fresh folder for the pass logs in the system's temporary folder; removed with all it
// holds when the holder goes. Folders that killed runs left behind go when the next is made.
class TPassFolder {
 public:
  TPassFolder();
  ~TPassFolder();
  TPassFolder(const TPassFolder&) = delete;
  TPassFolder& operator=(const TPassFolder&) = delete;
  // Empty when the folder could not be made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vm
