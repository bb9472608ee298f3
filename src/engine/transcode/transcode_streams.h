#pragma once
// The per-file and per-stream records of one task engine: what opening builds and what
// the run uses.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/options/ffmpeg_options.h"
#include "engine/transcode/av_holders.h"
#include "engine/transcode/colour_plan.h"
#include "engine/transcode/frame_pacer.h"
#include "engine/transcode/picture_turner.h"

namespace vm {

struct TInputFile {
  TInputContextPtr ctx;
  std::string fileName;
  std::int64_t packets = 0;    // packets read in this run
  std::int64_t openSize = -1;  // bytes when opened; -1 not a plain file
  std::int64_t tsOffset = 0;   // µs, added to every packet's timestamps
  bool sought = false;         // sought to a clip start: what decodes before it is cut
  std::array<double, kMaxStreams> tsScale{};
  int streamCount = 0;                            // streams present when the file was opened
  std::int64_t duration = 0;                      // µs, 0 unknown
  std::vector<const AVCodec*> decoders;           // per stream: the decoder chosen by name, or null
  std::vector<TCodecContextPtr> decoderContexts;  // per stream, with the settings given for this input
  bool eof = false;
  bool noPacket = false;
};

struct TInputStream {
  int file = 0;
  int index = 0;
  AVStream* st = nullptr;
  TCodecContextPtr dec;
  const AVCodec* decoder = nullptr;  // chosen by name at open, else by codec id
  bool decoding = false;
  bool discard = true;
  bool isStart = true;
  std::atomic<bool> pastRecordingTime{false};  // set where its frames are handled, read by the reader loop
  bool flushed = false;
  bool reportedMultiFrames = false;
  std::int64_t nextPts = 0;  // µs
  std::int64_t pts = 0;      // µs
  std::int64_t rateEmuStart = 0;
  TFramePtr frame;
  // video: clockwise degrees the pictures are turned to stand upright, and what turns them
  int rotation = 0;
  std::unique_ptr<TPictureTurner> turner;
  std::int64_t nextSoundTime = AV_NOPTS_VALUE;    // µs: where decoded sound without times goes on
  std::int64_t firstPacketTime = AV_NOPTS_VALUE;  // µs: the first packet sent to the decoder
  int packetsSent = 0;                            // to the decoder
  // µs: the frame being handled, as its decoding timed it; the pictures' stage keeps its
  // own copy while the decoding goes on ahead.
  std::int64_t framePts = 0, frameNextPts = 0;
  // The run's stages that decode the stream and work on its pictures; -1: the loop does it.
  int decodeStage = -1, pictureStage = -1;
};

// The encoder of one output stream; in joined mode the copies of an output share it.
struct TEncoder {
  TCodecContextPtr ctx;
  const AVCodec* codec = nullptr;
  bool opened = false;
  bool drained = false;
  // Next frame or sample position, encoder time base; both read by the progress report.
  std::atomic<std::int64_t> syncOpts{0};
  std::atomic<int> frameNumber{0};  // frames (video) or packets (audio) written
  // video
  bool cropping = false, padding = false, resizing = false;
  int topBand = 0, bottomBand = 0, leftBand = 0, rightBand = 0;
  int padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
  int originalWidth = 0, originalHeight = 0, originalFormat = -1;  // source as the set-up saw it
  TSwsContextPtr scaler;
  TFramePtr spare;  // encoder-sized picture receiving crop, pad and scale
  TFilterGraphPtr graph;
  AVFilterContext* graphIn = nullptr;
  AVFilterContext* graphOut = nullptr;
  std::atomic<float> lastQuality{0};  // quantiser of the last encoded frame; read while it encodes
  std::FILE* logFile = nullptr;
  std::string statsIn;  // pass-2 statistics the encoder reads
  std::vector<int> qpHistogram;
  // audio
  TAudioFifoPtr fifo;
  TSwrPtr swr;
  bool resample = false;  // decided at set-up; channel count changes are checked per frame
  int swrInRate = 0, swrInFormat = -1;
  AVChannelLayout swrInLayout{};
  bool compensating = false;
  TFramePtr audioFrame;
  std::vector<std::shared_ptr<AVFrame>> soundWaiting;  // frames not yet handed to the encoding stage
  // video, decided at set-up: deinterlacing and tone mapping ahead of crop and scale, and
  // the scaler's colour options
  std::vector<TFilterStep> headFilters;
  std::string scaleColour;
  // video: pictures wait for the next one's time before they are placed on the output clock
  std::unique_ptr<TFramePacer> pacer;                 // null: each picture goes out at once, at its own time
  TFramePtr held;                                     // the picture waiting, if it holds data
  double heldStart = 0, heldLength = 0, lastGap = 0;  // encoder ticks
  std::map<std::int64_t, std::int64_t> durations;     // ticks each sent picture lasts, by its tick
  AVRational aspectSent{0, 0};  // video: the pixel shape last handed to the encoding stage
  ~TEncoder();
};

struct TOutputStream {
  int file = 0;
  int index = 0;
  AVStream* st = nullptr;
  TInputStream* source = nullptr;
  TInputStream* sync = nullptr;
  AVMediaType kind = AVMEDIA_TYPE_UNKNOWN;
  bool copy = false;
  bool encoding = false;
  bool active = true;
  std::shared_ptr<TEncoder> enc;  // encoding streams only
  std::vector<TBsfPtr> bsfs;
  std::vector<std::string> bsfNames;
  bool bsfsFlushed = false;
  int maxFrames = INT32_MAX;
  std::atomic<std::int64_t> frames{0};    // packets written; read while the writer runs
  std::atomic<double> outTime{0};         // end of the latest packet in presentation order, seconds
  std::int64_t lastDts = AV_NOPTS_VALUE;  // joined copy: decode time last written, stream time base
  // stream copy
  bool seenKeyFrame = false;
  AVRational copyTimeBase{0, 1};
};

// What an output stream was created with, kept from opening the output to the set-up.
struct TPendingStream {
  AVStream* st = nullptr;
  AVMediaType kind = AVMEDIA_TYPE_UNKNOWN;
  bool copy = false;
  std::shared_ptr<TEncoder> enc;
  std::vector<std::string> bsfNames;
  std::string language;
  int maxFrames = INT32_MAX;
  int audioTrack = 0;  // the source audio track this stream takes (audio_tracks.h)
  // The source stream chosen at opening (a kept subtitle track, a cover picture); -1: the
  // set-up picks the best stream of the kind.
  int sourceFile = -1;
  int sourceStream = -1;
};

struct TOutputFile {
  AVFormatContext* ctx = nullptr;  // owned by the first listing of it (joined mode lists it per input)
  bool shared = false;             // a further listing of an earlier output
  int owner = 0;                   // index of the listing that owns ctx and streams
  int part = 0;                    // joined mode: the input this listing stands for
  bool trailerWritten = false;
  std::string fileName;
  bool headerWritten = false;
  std::vector<TPendingStream> streams;  // owning listing only
};

// Media kind texts used in messages.
const char* MediaKindText(AVMediaType type);

}  // namespace vm
