// The video path's optional stages: pause and resume, video-hook plug-ins, filter graphs,
// two-pass encoding, deinterlacing, and subtitle streams; pictures read back with ffmpeg.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include "common/main_thread.h"
#include "engine/ffmpeg_logger.h"
#include "support/test_paths.h"
#include "transcode_fixture.h"

using namespace vm;
using namespace vmtest;
namespace fs = std::filesystem;

namespace {

// One picture of a file as 8-bit grey levels, row after row.
struct TGrey {
  // Both stay 0 unless the read-back picture had exactly width × height bytes, so callers assert
  // on width to catch a missing frame or a size mismatch.
  int width = 0, height = 0;
  std::string pixels;
  // Goes through unsigned char so levels 128 to 255 are not read as negative chars; row-major with
  // no bounds check, so x and y must lie inside the picture.
  int At(int x, int y) const { return static_cast<unsigned char>(pixels[y * width + x]); }
  // Averages the half-open rectangle [x0, x1) × [y0, y1), which must be non-empty; for example,
  // Mean(20, 0, 140, 240) averages 120 × 240 = 28800 pixels.
  double Mean(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += At(x, y);
    return sum / ((x1 - x0) * (y1 - y0));
  }
  // Mean difference between neighbouring rows: high for a combed (interlaced) picture.
  double Combing() const {
    // Rows alternating 255 and 0 score 255, and a flat picture scores 0; the tests treat above 150
    // as combed and below 40 as clean.
    double sum = 0;
    for (int y = 0; y + 1 < height; ++y)
      for (int x = 0; x < width; ++x) sum += std::abs(At(x, y) - At(x, y + 1));
    // Divides by the number of vertical neighbour pairs, so the picture needs at least two rows.
    return sum / ((height - 1) * width);
  }
};

// Picks the picture by decode index n rather than by time and writes it as raw 8-bit grey to
// standard output, which Run captures; the escaped comma keeps eq(n,frame) from being split as a
// filter separator.
TGrey Picture(const std::string& file, int frame, int width, int height) {
  TGrey g;
  Run("ffmpeg -v error -i '" + file + "' -vf 'select=eq(n\\," + std::to_string(frame) +
          ")' -frames:v 1 -f rawvideo -pix_fmt gray -",
      &g.pixels);
  // A frame index past the end yields no bytes, and other sizes are rejected here, so the picture
  // comes back with width 0.
  if (static_cast<int>(g.pixels.size()) == width * height) {
    g.width = width;
    g.height = height;
  }
  return g;
}

// Starts from InitOutputOptions' defaults and turns audio off, so each test judges the video
// stream alone.
TOutputOptions VideoOnly(const std::string& file, const std::string& codec = "mpeg4") {
  TOutputOptions o;
  InitOutputOptions(o);
  o.FileName = file;
  o.VideoCodec = codec;
  o.DisableAudio = true;
  return o;
}

// Left half white, right half black.
std::string HalvesClip() {
  // One second at 25 frames per second gives 25 pictures; the box blackens columns 160 to 319.
  return Generate("transcode-halves.avi",
                  "-f lavfi -i color=white:size=320x240:rate=25:duration=1 "
                  "-vf drawbox=x=160:y=0:w=160:h=240:color=black:t=fill -c:v mpeg4 -q:v 2");
}

// Even lines white, odd lines black, kept exactly.
std::string CombedClip() {
  // Luma is 16 on odd rows and 235 on even rows; ffv1 is lossless, so the row pattern reaches the
  // converter unchanged in all 25 pictures.
  return Generate("transcode-combed.mkv",
                  "-f lavfi -i nullsrc=size=320x240:rate=25:duration=1 "
                  "-vf \"geq=lum='if(mod(Y\\,2)\\,16\\,235)':cb=128:cr=128,format=yuv420p\" -c:v ffv1");
}

// Collects the log's lines while it lives.
class TLogLines {
 public:
  // Saves the logger's level and restores it on destruction; the handler captures this, so the
  // object must outlive any logging it is meant to catch.
  TLogLines() {
    previous_ = TFFLogger::Instance().LogLevel();
    TFFLogger::Instance().SetLogLevel(llError);
    // The logger can call from conversion threads while the test reads Text(), hence the lock
    // around lines_.
    TFFLogger::Instance().SetOnLog([this](TFFBaseComponent*, std::uint32_t, TLogLevel, const std::string& m) {
      std::lock_guard lock(linesLock_);
      lines_ += m + "\n";
    });
  }
  ~TLogLines() {
    // The handler is removed before lines_ and linesLock_ are destroyed, so no late call touches
    // freed members.
    TFFLogger::Instance().SetOnLog(nullptr);
    TFFLogger::Instance().SetLogLevel(previous_);
  }
  std::string Text() {
    std::lock_guard lock(linesLock_);
    return lines_;
  }

 private:
  TLogLevel previous_;
  std::mutex linesLock_;  // guards lines_
  std::string lines_;
};

}  // namespace

TEST_F(TranscodeTest, PausedThreadedConversionWaitsForResume) {
  // 20 s at 25 frames per second gives 500 pictures, long enough that the pause lands well before
  // the end.
  const std::string source = Generate("transcode-clip-20s.avi",
                                      "-f lavfi -i testsrc=duration=20:size=640x480:rate=25 -f lavfi -i "
                                      "sine=duration=20:sample_rate=44100 -c:v mpeg4 -q:v 3 -c:a libmp3lame");
  TTranscoder t;
  const int task = t.AddTask(source);
  TOutputOptions o = VideoOnly(Out("paused.avi"));
  o.CustomHook = true;
  ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o)) << t.LastError();
  std::atomic<int> frames{0};
  // Only records how far the worker has got; Update = false leaves each picture as it was. The
  // counter is atomic because the hook and the waiting test run on different threads.
  t.OnCustomHook = [&](TFFBaseComponent*, THookInfo* info) {
    frames = info->FrameNumber;
    info->Update = false;
  };
  std::atomic<bool> ended{false};
  std::atomic<bool> finished{false};
  // TaskIndex −1 marks the end of the whole run, and index 0 is the only task here.
  t.OnTerminate = [&](TFFBaseComponent*, const TTerminateInfo& info) {
    if (info.TaskIndex == 0) finished = info.Finished;
    if (info.TaskIndex == -1) ended = true;
  };
  t.StartTask(1);
  // Pausing after the third picture checks that a running task can be held, not one that has not
  // yet started.
  MainThread().PumpUntil([&] { return frames >= 3; });
  t.Pause();
  EXPECT_TRUE(t.Task(0)->Suspended());
  auto pumpFor = [](int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MainThread().PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
  };
  // The count is sampled only after 300 ms, so a frame already being processed when Pause was
  // called cannot be mistaken for progress.
  pumpFor(300);  // the frame in hand is finished
  const int held = frames;
  pumpFor(1000);
  EXPECT_EQ(frames, held);
  // A pause that worked holds the task within the first 100 of 500 pictures.
  EXPECT_LT(held, 100);
  EXPECT_FALSE(ended);
  t.Resume();
  MainThread().PumpUntil([&] { return ended.load(); });
  EXPECT_TRUE(finished);
  // The last hook call reports 500, one for each picture of the 20 s source, so no picture is lost
  // across the pause.
  EXPECT_EQ(frames, 500);
  EXPECT_NEAR(ProbeFile(o.FileName).videoFrames, 500, 2);
}

// The hook option is built as plug-in path + separator + argument; luma is the video-range level
// the plug-in is expected to paint.
struct HookCase {
  const char* name;
  const char* separator;
  const char* argument;
  int luma;
};

const HookCase kHookCases[] = {
    {"spaces", " ", "40", 40},
    {"bars", "|", "200", 200},
    {"default", "", "", 235},
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const HookCase& c, std::ostream* os) {
  *os << c.name;
}

class VideoHookPlugin : public TranscodeTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(VideoHookPlugin, ChangesEveryPicture) {
  const HookCase& c = GetParam();
  TOutputOptions o = VideoOnly(Out("hooked.avi"));
  // For example, "vhook=" + VM_LUMA_HOOK + "|" + "200" for the bars case; the default case appends
  // nothing.
  o.ExtOptions = std::string("vhook=") + VM_LUMA_HOOK + c.separator + c.argument;
  const TRunResult r = Convert(Clip2s(), o);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  // These are the first, middle and last of the 2 s clip's 50 pictures.
  for (int frame : {0, 25, 49}) {
    const TGrey g = Picture(o.FileName, frame, 320, 240);
    ASSERT_EQ(g.width, 320);
    // ffmpeg's grey spans the full range; the plug-in wrote video-range luma
    const double grey = std::clamp((c.luma - 16) * 255.0 / 219.0, 0.0, 255.0);
    EXPECT_NEAR(g.Mean(0, 0, 320, 240), grey, 4) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, VideoHookPlugin, ::testing::ValuesIn(kHookCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case is a missing library, a library without a Process entry point, or a plug-in whose
// configure step refuses the argument "refuse". All three must fail SetOutputFile with the same
// LastError wording, while the log names the particular cause.
TEST_F(TranscodeTest, VideoHookFailuresNameTheirCause) {
  const std::string missing = Out("no-such-hook.so");
  struct {
    std::string value, logged;
  } cases[] = {
      {missing, missing},
      {VM_HOOK_NO_PROCESS_LIBRARY,
       std::string("Failed to find Process entrypoint in ") + VM_HOOK_NO_PROCESS_LIBRARY},
      {std::string(VM_LUMA_HOOK) + " refuse", std::string("Failed to Configure ") + VM_LUMA_HOOK},
  };
  for (const auto& c : cases) {
    // A fresh TLogLines per iteration limits the captured text to this case, because the
    // destructor unhooks it at the end of each pass.
    TLogLines log;
    TTranscoder t;
    const int task = t.AddTask(Clip2s());
    TOutputOptions o = VideoOnly(Out("refused.avi"));
    o.ExtOptions = "vhook=" + c.value;
    EXPECT_FALSE(t.SetOutputFile(task, o.FileName, &o));
    EXPECT_EQ(t.LastError(), "Failed to add video hook function: " + c.value);
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
  }
  // Stream copy never decodes, so a hook cannot see the pictures.
  TTranscoder t;
  const int task = t.AddTask(Clip2s());
  TOutputOptions o = VideoOnly(Out("copy.avi"), "copy");
  o.ExtOptions = std::string("vhook=") + VM_LUMA_HOOK;
  // Unlike the broken plug-ins, a copy with a hook is accepted when the output is set; the clash
  // is only reported once the task runs.
  ASSERT_TRUE(t.SetOutputFile(task, o.FileName, &o)) << t.LastError();
  const TRunResult r = Run(t);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_EQ(r.Task(0)->ExceptionMsg, "-vcodec copy and -vhook are incompatible (frames are not decoded)");
}

// leftBright says which half must be white after the filters; frameSize "" keeps the source's
// 320x240; frames is the expected count in the output.
struct FilterCase {
  const char* name;
  const char* filters;
  const char* frameSize;
  bool leftBright;
  int frames;
};

// hflip moves the white half to the right, negate turns it black, and the two together bring the
// bright half back to the left.
const FilterCase kFilterCases[] = {
    {"none", "", "", true, 25},
    {"hflip", "hflip", "", false, 25},
    {"negate", "negate", "", false, 25},
    {"hflip_negate", "hflip,negate", "", true, 25},
    {"hflip_after_scaling", "hflip", "160x120", false, 25},
    // pictures the graph holds until the end of the input
    {"yadif", "yadif", "", true, 25},
    // the first copy tpad adds has the last picture's time: 34 periods in all
    {"padded_end", "tpad=stop=10", "", true, 34},
    // times doubled: each picture is written twice
    {"half_speed", "setpts=2*PTS", "", true, 50},
};

void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.name;
}

class FilterGraph : public TranscodeTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterGraph, ChangesThePictureAsAsked) {
  const FilterCase& c = GetParam();
  TOutputOptions o = VideoOnly(Out("filtered.avi"));
  o.VideoFilters = c.filters;
  o.FrameSize = c.frameSize;
  const TRunResult r = Convert(HalvesClip(), o);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  // Any non-empty frameSize is taken to be 160x120, the only size in the table.
  const int w = *c.frameSize ? 160 : 320, h = *c.frameSize ? 120 : 240;
  EXPECT_EQ(ProbeFile(o.FileName).videoFrames, c.frames);
  // Picture 12 is mid-clip, clear of edge effects from yadif, tpad and setpts.
  const TGrey g = Picture(o.FileName, 12, w, h);
  ASSERT_EQ(g.width, w);
  // Samples from 1/16 to 7/16 and 9/16 to 15/16 of the width, staying off the outer edges and the
  // blurred boundary at w/2. At w = 320 these are columns 20 to 139 and 180 to 299.
  const double left = g.Mean(w / 16, 0, w * 7 / 16, h), right = g.Mean(w * 9 / 16, 0, w * 15 / 16, h);
  EXPECT_GT(c.leftBright ? left : right, 200);
  EXPECT_LT(c.leftBright ? right : left, 40);
}

INSTANTIATE_TEST_SUITE_P(Graphs, FilterGraph, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TwoPassCase {
  const char* name;
  const char* codec;
  const char* extension;
};

const TwoPassCase kTwoPassCases[] = {{"mpeg4", "mpeg4", "avi"}, {"libx264", "libx264", "mp4"}};

void PrintTo(const TwoPassCase& c, std::ostream* os) {
  *os << c.name;
}

class TwoPass : public TranscodeTest, public ::testing::WithParamInterface<TwoPassCase> {};

TEST_P(TwoPass, FirstPassWritesTheLogSecondReadsIt) {
  const TwoPassCase& c = GetParam();
  const std::string prefix = Out("stats");
  const std::string ext = std::string(".") + c.extension;
  TOutputOptions first = VideoOnly(Out("pass1" + ext), c.codec);
  // ExtOptions takes one key=value per line; both passes share the prefix and the bit rate.
  first.ExtOptions = "pass=1\npasslogfile=" + prefix + "\nb=300000";
  TRunResult r = Convert(Clip2s(), first);
  ASSERT_NE(r.Task(0), nullptr);
  ASSERT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  // The first pass writes its statistics to prefix + "-0.log", which the second pass must find.
  std::ifstream log(prefix + "-0.log");
  ASSERT_TRUE(log.good());
  std::stringstream text;
  text << log.rdbuf();
  int frames = 0;
  // Counts occurrences of "in:" by searching again one character past each match.
  for (std::size_t at = text.str().find("in:"); at != std::string::npos; at = text.str().find("in:", at + 1))
    ++frames;
  // One line of statistics per picture: the source's second picture comes a period late,
  // so its first is shown twice.
  EXPECT_EQ(frames, 51);

  TOutputOptions second = VideoOnly(Out("pass2" + ext), c.codec);
  second.ExtOptions = "pass=2\npasslogfile=" + prefix + "\nb=300000";
  r = Convert(Clip2s(), second);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  EXPECT_TRUE(r.Task(0)->Finished);
  // The second pass must finish with the clip's 50 pictures, give or take one.
  EXPECT_NEAR(ProbeFile(second.FileName).videoFrames, 50, 1);

  // Nothing was ever written under this prefix, so the second pass must fail and name the log path
  // it wanted.
  const std::string absent = Out("absent");
  second.ExtOptions = "pass=2\npasslogfile=" + absent;
  second.FileName = Out("pass2-absent" + ext);
  r = Convert(Clip2s(), second);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_EQ(r.Task(0)->ExceptionMsg, "Cannot read log file " + absent + "-0.log for pass-2 encoding");
}

INSTANTIATE_TEST_SUITE_P(Codecs, TwoPass, ::testing::ValuesIn(kTwoPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranscodeTest, DeinterlaceRemovesCombingBeforeTheHook) {
  // Runs once without and once with deinterlacing, each on a fresh transcoder, so the hook handler
  // and options never carry over between the two.
  for (const bool deinterlace : {false, true}) {
    TTranscoder t;
    double hookCombing = -1;
    // The handler is set before Convert receives &t, so Convert runs the task on this transcoder
    // and its hook.
    t.OnCustomHook = [&](TFFBaseComponent*, THookInfo* info) {
      info->Update = false;
      // Only picture 5 is measured; every picture is passed on unchanged.
      if (info->FrameNumber != 5) return;
      const TBitmap& b = *info->Bitmap;
      double sum = 0;
      for (int y = 0; y + 1 < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
          sum += std::abs(int(b.ScanLine(y)[x * 3 + 1]) - int(b.ScanLine(y + 1)[x * 3 + 1]));
      hookCombing = sum / ((b.Height() - 1) * b.Width());
    };
    TOutputOptions o = VideoOnly(Out(deinterlace ? "deinterlaced.mkv" : "combed.mkv"), "ffv1");
    o.CustomHook = true;
    // Both the hook's measure and the written file's must drop below 40, which shows deinterlacing
    // happens before the hook sees the picture.
    if (deinterlace) o.ExtOptions = "deinterlace=1";
    const TRunResult r = Convert(CombedClip(), o, &t);
    ASSERT_NE(r.Task(0), nullptr);
    EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
    const TGrey g = Picture(o.FileName, 5, 320, 240);
    ASSERT_EQ(g.width, 320);
    if (deinterlace) {
      EXPECT_LT(g.Combing(), 40);
      EXPECT_LT(hookCombing, 40);
    } else {
      EXPECT_GT(g.Combing(), 150);
      EXPECT_GT(hookCombing, 150);
    }
    // Deinterlacing must not change the picture count: 25 pictures, give or take one.
    EXPECT_NEAR(ProbeFile(o.FileName).videoFrames, 25, 1);
  }
}

// Sources whose pictures need more than scaling: interlaced, SD to HD, full range, HDR.
struct PictureCase {
  const char* name;
  const char* source;  // sample name and its ffmpeg arguments
  const char* sourceArgs;
  const char* codec;
  const char* extension;
  const char* frameSize;
  const char* extOptions;
  const char* tags;      // ffprobe's pix_fmt, color_range, color_space, color_transfer, color_primaries
  bool keepsColour;      // a player shows the source's colour within 4 levels
  int minPeak, maxPeak;  // 99th percentile of the output's grey levels; 0 0 not checked
};

// A white box moving across a grey picture at 50 pictures a second, woven into 25 frames.
#define VM_MOVING_BOX                                                                                   \
  "-f lavfi -i \"color=gray:size=720x576:rate=50:duration=0.6[bg];color=white:size=200x300:rate=50[b];" \
  "[bg][b]overlay=x='mod(n*24,500)':y=100:shortest=1,tinterlace=interleave_top"
// The box moves 24 px every 1/50 s, so the two woven fields show it in different places and its
// edges comb. The 0.6 s at 50 pictures per second gives 30 fields, woven into 15 frames. This
// source is MPEG-2 coded with interlaced flags and top field first.
constexpr const char* kFlaggedInterlaced =
    VM_MOVING_BOX ",setfield=tff\" -pix_fmt yuv420p -c:v mpeg2video -flags +ilme+ildct -top 1 -q:v 2";
// The same pictures with no field flag: only their lines show it.
constexpr const char* kUnflaggedInterlaced = VM_MOVING_BOX "\" -pix_fmt yuv420p -c:v mpeg4 -q:v 2";
#undef VM_MOVING_BOX
// Pure green at 352x288 for 0.4 s, which is 10 frames; ffv1 keeps it losslessly.
constexpr const char* kGreen =
    "-f lavfi -i color=0x00FF00:size=352x288:rate=25:duration=0.4 -pix_fmt yuv420p -c:v ffv1";
// A mid green stored full range in a format that does not say so by itself.
constexpr const char* kFullRange =
    "-f lavfi -i color=0x30A030:size=352x288:rate=25:duration=0.4 -vf scale=out_range=full,format=yuv420p "
    "-color_range pc -c:v ffv1";
// Test-card pictures with their white at the reference white of PQ (203 cd/m²).
constexpr const char* kPq =
    "-f lavfi -i testsrc=size=320x180:rate=25:duration=0.4 -vf "
    "zscale=tin=709:pin=709:t=smpte2084:p=2020:m=2020_ncl:r=tv:npl=203,format=yuv420p10le "
    "-color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc -color_range tv -c:v ffv1";

// The tags string must match ffprobe's CSV line exactly; peak bounds apply only to the 8-bit SDR
// output of the PQ source.
const PictureCase kPictureCases[] = {
    // kept at its size, where combing survives for the detector to see
    {"flagged_interlaced_pal", "picture-box-interlaced-tt.mpg", kFlaggedInterlaced, "libx264", "mkv", "", "",
     "yuv420p,tv,bt470bg,smpte170m,bt470bg", false, 0, 0},
    {"unflagged_interlaced_pal", "picture-box-interlaced.avi", kUnflaggedInterlaced, "libx264", "mkv", "", "",
     "yuv420p,tv,bt470bg,smpte170m,bt470bg", false, 0, 0},
    {"green_sd_to_hd", "picture-green.mkv", kGreen, "libx264", "mp4", "1280x720", "",
     "yuv420p,tv,bt709,smpte170m,bt470bg", true, 0, 0},
    {"full_range_to_small_phone_size", "picture-full-range.mkv", kFullRange, "libx264", "mp4", "176x144", "",
     "yuv420p,tv,bt470bg,smpte170m,bt470bg", true, 0, 0},
    {"pq_to_8_bit_sdr", "picture-pq.mkv", kPq, "libx264", "mp4", "", "", "yuv420p,tv,bt709,bt709,bt709",
     false, 200, 250},
    {"pq_kept_in_10_bit_hevc", "picture-pq.mkv", kPq, "libx265", "mkv", "", "keep_hdr=1",
     "yuv420p10le,tv,bt2020nc,smpte2084,bt2020", false, 0, 0},
};

// Names each parameterised case in test output.
void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.name;
}

// The RGB a player shows at the picture's centre: it goes by the tags, and by the size
// where there are none (BT.709 from 1280x720 up).
std::string PlayerRgb(const std::string& file) {
  std::string tags;
  // The fields are read back as width, height, range, space.
  Run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height,color_space,color_range -of "
      "csv=p=0 '" +
          file + "'",
      &tags);
  std::istringstream fields(tags);
  std::string w, h, range, space;
  std::getline(fields, w, ',');
  std::getline(fields, h, ',');
  std::getline(fields, range, ',');
  std::getline(fields, space, ',');
  // Trims the line end from the last field; if the field is all blanks, npos + 1 wraps to 0 and it
  // is cleared.
  space.erase(space.find_last_not_of("\r\n ") + 1);
  // An untagged 1280x720 stream is decoded as BT.709 and an untagged 352x288 one as BT.601; any
  // tag other than bt709 also means BT.601.
  const bool hd = std::atoi(w.c_str()) >= 1280 || std::atoi(h.c_str()) >= 720;
  const std::string matrix = space == "bt709"     ? "bt709"
                             : space == "unknown" ? (hd ? "bt709" : "bt601")
                                                  : "bt601";
  std::string rgb;
  // Decodes the first picture with the chosen matrix and range, then crops the 2x2 block at the
  // centre. The first three bytes are that block's top-left RGB pixel.
  Run("ffmpeg -v error -i '" + file + "' -frames:v 1 -vf 'scale=in_color_matrix=" + matrix +
          ":in_range=" + (range == "pc" ? "full" : "limited") + ",format=rgb24,crop=2:2' -f rawvideo -",
      &rgb);
  // A failed decode returns fewer than three bytes, which the callers assert against.
  return rgb.substr(0, 3);
}

class SourcePictures : public TranscodeTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(SourcePictures, ComeOutProgressiveTaggedAndInTheirColours) {
  const PictureCase& c = GetParam();
  const std::string source = Generate(c.source, c.sourceArgs);
  TOutputOptions o = VideoOnly(Out(std::string("out.") + c.extension), c.codec);
  o.FrameSize = c.frameSize;
  o.ExtOptions = c.extOptions;
  const TRunResult r = Convert(source, o);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  std::string tags;
  vmtest::Run(
      "ffprobe -v error -select_streams v:0 -show_entries "
      "stream=pix_fmt,color_range,color_space,color_transfer,color_primaries -of csv=p=0 '" +
          o.FileName + "'",
      &tags);
  // ffprobe ends its single CSV line with a newline.
  EXPECT_EQ(tags, std::string(c.tags) + "\n");
  // No picture of the output is interlaced, whatever the source.
  std::string idet;
  // idet prints a "Multi frame detection" summary with TFF, BFF and progressive counts; only that
  // line is kept.
  vmtest::Run("ffmpeg -v info -nostats -i '" + o.FileName + "' -vf idet -f null - 2>&1 | grep 'Multi frame'",
              &idet);
  // Any non-zero TFF or BFF count changes this fixed-width text, so one interlaced picture fails
  // the test.
  EXPECT_NE(idet.find("TFF:     0 BFF:     0"), std::string::npos) << idet;
  if (c.keepsColour) {
    // Each side is decoded the way a player would decode it, by its own tags or size, so a wrong
    // tag fails the test as surely as a wrong colour.
    const std::string want = PlayerRgb(source), got = PlayerRgb(o.FileName);
    ASSERT_EQ(got.size(), 3u);
    ASSERT_EQ(want.size(), 3u);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(static_cast<unsigned char>(got[i]), static_cast<unsigned char>(want[i]), 4)
          << "channel " << i;
  }
  if (c.maxPeak > 0) {
    const TProbe p = ProbeFile(o.FileName);
    // The output's real size is probed, since frameSize may be empty.
    TGrey g = Picture(o.FileName, 5, p.width, p.height);
    ASSERT_EQ(g.width, p.width);
    // Sorts as unsigned levels; the index size × 99 / 100 picks the 99th percentile. For 320x180
    // that is pixel 57024 of 57600, which must land between minPeak and maxPeak.
    std::sort(g.pixels.begin(), g.pixels.end(),
              [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
    const int peak = static_cast<unsigned char>(g.pixels[g.pixels.size() * 99 / 100]);
    EXPECT_GE(peak, c.minPeak);
    EXPECT_LE(peak, c.maxPeak);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, SourcePictures, ::testing::ValuesIn(kPictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SubtitleCase {
  const char* name;
  const char* extension;
  const char* codec;
  const char* want;   // ffprobe's codec name of the output's subtitle stream, "" none
  const char* times;  // its packets' times
};

// These are the start times of the two lines in the .srt file written by the test.
constexpr const char* kLineTimes = "0.200000\n1.000000\n";

const SubtitleCase kSubtitleCases[] = {
    {"copy_mkv", "mkv", "copy", "subrip", kLineTimes},
    {"ass_mkv", "mkv", "ass", "ass", kLineTimes},
    {"srt_mkv", "mkv", "srt", "subrip", kLineTimes},
    // Without a codec named, a track stays of its kind where the format holds it.
    {"kept_as_it_is_in_mkv", "mkv", "", "subrip", kLineTimes},
    // MP4 fills the gaps with empty samples, so each line's end shows as well
    {"mov_text_mp4", "mp4", "mov_text", "mov_text", "0.000000\n0.200000\n0.900000\n1.000000\n"},
    {"mov_text_by_default_in_mp4", "mp4", "", "mov_text", "0.000000\n0.200000\n0.900000\n1.000000\n"},
    {"none_in_avi", "avi", "", "", ""},
};

void PrintTo(const SubtitleCase& c, std::ostream* os) {
  *os << c.name;
}

class SubtitleStreams : public TranscodeTest, public ::testing::WithParamInterface<SubtitleCase> {};

TEST_P(SubtitleStreams, ConvertWithTheVideo) {
  const SubtitleCase& c = GetParam();
  // Two lines shown from 0.2 to 0.9 s and from 1.0 to 1.8 s, inside the 2 s source.
  const std::string srt = ScratchDir("transcode-subtitles") + "lines.srt";
  std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:00,900\nFirst line\n\n2\n00:00:01,000 --> 00:00:01,800\n"
                        "Second line\n";
  const std::string source =
      Generate("transcode-subtitled.mkv", "-f lavfi -i testsrc=duration=2:size=320x240:rate=25 -i '" + srt +
                                              "' -c:v mpeg4 -q:v 4 -c:s srt");
  TOutputOptions o = VideoOnly(Out(std::string("subtitled.") + c.extension));
  o.SubtitleCodec = c.codec;
  // VideoOnly turns off only audio; subtitles are turned on explicitly so the subtitle codec
  // choice takes effect.
  o.DisableSubtitle = false;
  const TRunResult r = Convert(source, o);
  ASSERT_NE(r.Task(0), nullptr);
  EXPECT_FALSE(r.Task(0)->Exception) << r.Task(0)->ExceptionMsg;
  EXPECT_TRUE(r.Task(0)->Finished);
  std::string out;
  vmtest::Run(
      "ffprobe -v error -select_streams s -show_entries stream=codec_name -of csv=p=0 '" + o.FileName + "'",
      &out);
  // Either one line naming the codec, or nothing when no subtitle stream may be written.
  EXPECT_EQ(out, *c.want ? std::string(c.want) + "\n" : "");
  if (*c.want) {
    std::string packets;
    vmtest::Run(
        "ffprobe -v error -select_streams s -show_entries packet=pts_time -of csv=p=0 '" + o.FileName + "'",
        &packets);
    EXPECT_EQ(packets, c.times);
  }
  // Subtitle handling must not disturb the video: 2 s at 25 frames per second gives 50 pictures.
  EXPECT_NEAR(ProbeFile(o.FileName).videoFrames, 50, 1);
}

INSTANTIATE_TEST_SUITE_P(Codecs, SubtitleStreams, ::testing::ValuesIn(kSubtitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// nw=1:nk=1 prints bare values, one per line, and trailing newlines are dropped, so
// "stream=width,height" yields for example "240\n320".
std::string ProbeEntries(const std::string& file, const std::string& entries) {
  std::string text;
  Run("ffprobe -v error -select_streams v -show_entries " + entries + " -of default=nw=1:nk=1 '" + file + "'",
      &text);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

// A stored picture with a display turn: encoding turns the pictures and drops the turn;
// a stream copy keeps the pictures as they are, so it keeps the turn for the player.
TEST_F(TranscodeTest, DisplayTurnIsAppliedWhenEncodingAndKeptWhenCopying) {
  // Stream-copies the halves clip into MP4 and adds a 90-degree display turn; only the presence of
  // the rotation is checked, and the copy case must reproduce its value exactly.
  const std::string turned =
      Generate("transcode-turned.mp4", "-i '" + HalvesClip() + "' -c copy -metadata:s:v rotate=90");
  const std::string turn = ProbeEntries(turned, "stream_side_data=rotation");
  ASSERT_FALSE(turn.empty());

  const TRunResult encoded = Convert(turned, VideoOnly(Out("encoded.mp4")));
  ASSERT_NE(encoded.Task(0), nullptr);
  ASSERT_FALSE(encoded.Task(0)->Exception) << encoded.Task(0)->ExceptionMsg;
  // Encoding must swap the stored size and carry no rotation, either as side data or as a tag.
  EXPECT_EQ(ProbeEntries(Out("encoded.mp4"), "stream=width,height"), "240\n320");
  EXPECT_EQ(ProbeEntries(Out("encoded.mp4"), "stream_side_data=rotation:stream_tags=rotate"), "");
  // The white half sits where ffmpeg's own turning puts it.
  std::string upright;
  vmtest::Run("ffmpeg -v error -i '" + turned + "' -frames:v 1 -f rawvideo -pix_fmt gray -", &upright);
  ASSERT_EQ(upright.size(), 240u * 320u);
  const TGrey g = Picture(Out("encoded.mp4"), 0, 240, 320);
  ASSERT_EQ(g.width, 240);
  // After a 90-degree turn the left and right halves become top and bottom, so rows 40 and 280 at
  // column 120 sample one half each.
  for (int y : {40, 280})
    EXPECT_NEAR(g.At(120, y), static_cast<unsigned char>(upright[static_cast<std::size_t>(y) * 240 + 120]),
                30)
        << "row " << y;

  TOutputOptions copy = VideoOnly(Out("copied.mp4"), "copy");
  const TRunResult copied = Convert(turned, copy);
  ASSERT_NE(copied.Task(0), nullptr);
  ASSERT_FALSE(copied.Task(0)->Exception) << copied.Task(0)->ExceptionMsg;
  EXPECT_EQ(ProbeEntries(Out("copied.mp4"), "stream_side_data=rotation"), turn);
  // The copied pictures keep their stored 320x240 size.
  EXPECT_EQ(ProbeEntries(Out("copied.mp4"), "stream=width,height"), "320\n240");
}
