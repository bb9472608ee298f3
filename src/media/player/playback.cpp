/*
 * Plays one opened file on its own threads. The read thread opens the input, picks and opens the
 * streams, then splits packets into the audio, video and subtitle queues. The video thread decodes
 * and filters pictures into a two-slot ring, each with the time it is due. The subtitle thread
 * fills a four-slot ring, and SDL's callback decodes the sound and sets the audio clock. The
 * refresh thread asks the host for display steps, and each step shows the pictures that are due. A
 * seek is recorded by RequestSeek, carried out by the read thread, and numbered by seekSerial_, so
 * pictures decoded before it are dropped unseen.
 */
#include "media/player/playback.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include "common/main_thread.h"
#include "common/text_format.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "engine/ffmpeg_logger.h"
#include "engine/file_names.h"
#include "engine/picture/stream_picture.h"
#include "media/player/read_interrupt.h"

namespace vm {
namespace {

// When the three queues together hold more than this (15 MiB, counting overhead), reading pauses.
constexpr std::int64_t kQueuesLimit = 15 * 1024 * 1024;
// The audio queue counts as filled above 327680 bytes, overhead included.
constexpr std::int64_t kAudioEnough = 20 * 16 * 1024;
// The video and subtitle queues count as filled above this many packets.
constexpr int kPacketsEnough = 5;
// The waveform ring holds 131072 interleaved 16-bit samples.
constexpr int kSampleRing = 2 * 65536;
// Bytes of silence handed to the device when no sound is decoded: 256 stereo frames.
constexpr int kSilence = 1024;
// Pictures are moved toward the sound only when the clocks differ by at least 10 ms and less than
// 10 s; larger gaps are left alone.
constexpr double kNoSyncThreshold = 10.0;
constexpr double kSyncThreshold = 0.01;

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double Now() {
  return lav::av_gettime() / 1000000.0;
}

// For example, 90000 in a 1/90000 time base gives 1.0 second.
double Seconds(std::int64_t value, AVRational base) {
  return double(value) * base.num / base.den;
}

// Returns a filter prefix that turns the picture upright for the stream's rotation. Other angles
// get no turn. The trailing comma is there because "null" is appended.
const char* TurnChain(int rotation) {
  switch (rotation) {
    case 90:
      return "transpose=dir=clock,";
    case 180:
      return "hflip,vflip,";
    case 270:
      return "transpose=dir=cclock,";
    default:
      return "";
  }
}

}  // namespace

// The decoder is freed under the same shared codec lock under which it was opened.
void TPlayback::TDecoderFree::operator()(AVCodecContext* c) const {
  std::lock_guard<std::mutex> codecLock(CodecLock());
  lav::avcodec_free_context(&c);
}

TPlayback::TPlayback(TPlaybackHost& host, TPlayerOutput& output, TPlaybackOptions options)
    : host_(host), output_(output), options_(std::move(options)) {
  // When starting paused, the video thread may decode its first pictures through the pause, and
  // one of them is shown.
  if (options_.StartPaused) {
    paused_ = true;
    firstPictures_ = 1;
    showWhilePaused_ = 1;
  }
}

TPlayback::~TPlayback() {
  Close();
}

// The library polls this during blocking I/O; a nonzero result makes the call give up once abort_
// is set.
int TPlayback::Interrupt(void* opaque) {
  return static_cast<TPlayback*>(opaque)->abort_ ? 1 : 0;
}

// Starts the read thread and waits until it has opened the file. ready_ is 0 while opening, 1 once
// opened, and negative on failure.
bool TPlayback::Start() {
  try {
    readThread_ = std::thread([this] { ReadThread(); });
  } catch (...) {
    host_.StoreError("SDL_CreateThread() failed.");
    Log(host_.LogSender(), llError, "SDL_CreateThread() failed.");
    return false;
  }
  const bool onMain = MainThread().IsMainThread();
  while (ready_ == 0) {
    // Called on the main thread, the wait keeps the main thread's queue served.
    if (onMain) MainThread().Pump();
    Sleep(10);
  }
  // On failure, Close joins the read thread. The refresh thread is only started after a successful
  // open.
  if (ready_ != 1) {
    Close();
    return false;
  }
  refreshThread_ = std::thread([this] { RefreshThread(); });
  return true;
}

void TPlayback::Close() {
  // abort_ is set first, so that every loop sees it once the queue aborts and notifications below
  // wake its thread.
  abort_ = true;
  videoQueue_.Abort();
  audioQueue_.Abort();
  subtitleQueue_.Abort();
  {
    std::lock_guard<std::mutex> lock(pictureLock_);
    // Wakes OutputPicture and the flush wait in GetVideoFrame, which wait on pictureCond_.
    pictureCond_.notify_all();
  }
  if (readThread_.joinable()) {
    // A read blocked in the system (a pipe, a stalled disk) is woken until the thread ends.
    std::unique_lock<std::mutex> lock(readEndLock_);
    while (!readEnded_) {
      // Repeated every 10 ms until the read thread reports that it has finished CleanUp.
      InterruptBlockingCall(readThread_);
      readEnd_.wait_for(lock, std::chrono::milliseconds(10));
    }
    lock.unlock();
    readThread_.join();
  }
  if (refreshThread_.joinable()) refreshThread_.join();
  // The pictures are freed only after the threads that fill them have been joined.
  std::lock_guard<std::mutex> lock(pictureLock_);
  for (TPicture& p : pictures_)
    if (p.frame) lav::av_frame_free(&p.frame);
  if (shown_) lav::av_frame_free(&shown_);
}

// ---- Reading thread ----

void TPlayback::ReadThread() {
  // ready_ becomes 1 only after the host has been told of the opened format.
  bool failed = true;
  if (OpenInput()) {
    failed = false;
    host_.Opened(format_);
    ready_ = 1;
    ReadLoop();
    while (!abort_) Sleep(100);
  }
  // Signals readEnded_ after CleanUp, which is what Close's wait loop is waiting for.
  CleanUp(failed);
  std::lock_guard<std::mutex> lock(readEndLock_);
  readEnded_ = true;
  readEnd_.notify_all();
}

bool TPlayback::OpenInput() {
  const std::string& name = options_.FileName;
  format_ = lav::avformat_alloc_context();
  if (!format_) {
    host_.StoreError(OpenErrorText(name, AVERROR(ENOMEM)));
    return false;
  }
  // The interrupt callback is installed before opening, so the open itself can be abandoned by
  // Close.
  format_->interrupt_callback = {&TPlayback::Interrupt, this};
  AVDictionary* parameters = nullptr;
  // The size is given to the input only when both dimensions are set.
  if (options_.FrameWidth > 0 && options_.FrameHeight > 0)
    lav::av_dict_set(&parameters, "video_size",
                     Format("%dx%d", options_.FrameWidth, options_.FrameHeight).c_str(), 0);
  int result = lav::avformat_open_input(&format_, LibraryFileName(name).c_str(), nullptr, &parameters);
  lav::av_dict_free(&parameters);
  if (result < 0) {
    format_ = nullptr;  // freed by the library
    host_.StoreError(OpenErrorText(name, result));
    return false;
  }
  {
    // Stream probing may open decoders, so it runs under the shared codec lock.
    std::lock_guard<std::mutex> codecLock(CodecLock());
    result = lav::avformat_find_stream_info(format_, nullptr);
  }
  // A close that arrives during probing also counts as failure.
  if (result < 0 || abort_) {
    host_.StoreError(Format("%s: could not find codec parameters", name.c_str()));
    return false;
  }
  if (format_->pb) format_->pb->eof_reached = 0;
  const char* formatName = format_->iformat ? format_->iformat->name : "";
  // Image sequences do not log read errors. Live captures never drop late pictures.
  imageSequence_ = std::strcmp(formatName, "image2") == 0;
  liveCapture_ = std::strcmp(formatName, "vfwcap") == 0 || std::strcmp(formatName, "vfwcapture") == 0;
  // A missing start time counts as 0, and a missing duration as -1.
  startTime_ = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
  duration_ = format_->duration != AV_NOPTS_VALUE ? format_->duration : -1;

  int video = -1, audio = -1, subtitle = -1;
  ChooseStreams(video, audio, subtitle);
  // A stream that fails to open keeps its index at -1. Opening fails only when neither sound nor
  // video could be opened.
  if (audio >= 0) OpenStream(audio);
  if (video >= 0) OpenStream(video);
  if (subtitle >= 0) OpenStream(subtitle);
  if (audioIndex_ < 0 && videoIndex_ < 0) {
    host_.StoreError(Format("%s: could not open codecs, no stream to play.", name.c_str()));
    return false;
  }
  return true;
}

void TPlayback::ChooseStreams(int& video, int& audio, int& subtitle) {
  // Every stream is discarded first; OpenStream turns reading back on only for the streams it
  // opens.
  for (unsigned i = 0; i < format_->nb_streams; ++i) format_->streams[i]->discard = AVDISCARD_ALL;
  if (!options_.DisableAudio)
    audio = lav::av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (!options_.DisableVideo) {
    video = lav::av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A cover picture is not video: such a file plays with the waveform.
    if (video >= 0 && IsAttachedPicture(*format_->streams[video])) {
      video = -1;
      for (unsigned i = 0; i < format_->nb_streams && video < 0; ++i) {
        const AVStream& s = *format_->streams[i];
        if (s.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(s)) video = int(i);
      }
    }
    // The subtitle stream is chosen in relation to the chosen video stream, and only when there is
    // video.
    if (video >= 0)
      subtitle = lav::av_find_best_stream(format_, AVMEDIA_TYPE_SUBTITLE, -1, video, nullptr, 0);
  }
  // av_find_best_stream returns negative error codes; these are all turned into -1.
  video = std::max(video, -1);
  audio = std::max(audio, -1);
  subtitle = std::max(subtitle, -1);
}

bool TPlayback::OpenStream(int index) {
  AVStream* stream = format_->streams[index];
  const AVCodecParameters& par = *stream->codecpar;
  const AVCodec* codec = lav::avcodec_find_decoder(par.codec_id);
  TDecoderPtr decoder(codec ? lav::avcodec_alloc_context3(codec) : nullptr);
  bool opened = false;
  if (decoder && lav::avcodec_parameters_to_context(decoder.get(), &par) >= 0) {
    decoder->pkt_timebase = stream->time_base;
    // Each decoder runs on a single thread.
    decoder->thread_count = 1;
    decoder->workaround_bugs = FF_BUG_AUTODETECT;
    decoder->err_recognition = AV_EF_CAREFUL;
    decoder->error_concealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
    std::lock_guard<std::mutex> codecLock(CodecLock());
    opened = lav::avcodec_open2(decoder.get(), codec, nullptr) >= 0;
  }
  if (!opened) {
    Log(host_.LogSender(), llError, "avcodec_open() failed.");
    return false;
  }
  switch (par.codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
      const int channels = decoder->ch_layout.nb_channels;
      if (decoder->sample_rate <= 0 || channels <= 0) {
        Log(host_.LogSender(), llError, "avcodec_open() failed.");
        return false;
      }
      // Mono stays mono; any other layout is mixed down to stereo by the resampler.
      audioChannels_ = channels == 1 ? 1 : 2;  // at most two channels out
      audioRate_ = decoder->sample_rate;
      SDL_AudioSpec wanted{}, obtained{};
      wanted.freq = audioRate_;
      wanted.format = AUDIO_S16SYS;
      wanted.channels = Uint8(audioChannels_);
      wanted.silence = 0;
      // The device asks for 1024 sample frames per callback; obtained.size (in bytes) feeds the
      // heard-clock estimate in AudioCallback.
      wanted.samples = 1024;
      wanted.callback = &TPlayback::AudioCallbackEntry;
      wanted.userdata = this;
      audioFrame_ = lav::av_frame_alloc();
      audioPacket_ = lav::av_packet_alloc();
      audioDevice_ = lav::SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
      deviceBufferBytes_ = int(obtained.size);
      if (audioDevice_ == 0 || !audioFrame_ || !audioPacket_) {
        Log(host_.LogSender(), llError, std::string("SDL_OpenAudio() failed: ") + lav::SDL_GetError());
        // Nothing of the sound stays open: the file may still play its pictures.
        if (audioDevice_) lav::SDL_CloseAudioDevice(audioDevice_);
        audioDevice_ = 0;
        lav::av_frame_free(&audioFrame_);
        lav::av_packet_free(&audioPacket_);
        return false;
      }
      stream->discard = AVDISCARD_DEFAULT;
      audioIndex_ = index;
      audioDecoder_ = std::move(decoder);
      audioDuration_ = stream->duration != AV_NOPTS_VALUE
                           ? lav::av_rescale_q(stream->duration, stream->time_base, {1, 1000000})
                           : -1;
      audioBufferSize_ = 0;
      audioBufferIndex_ = 0;
      // A zeroed waveform ring: the waveform is flat until sound arrives.
      sampleRing_.assign(kSampleRing, 0);
      // The first entry each decoder reads is a flush, which sets its skip target and, for video,
      // decodeSerial_.
      audioQueue_.PutFlush();
      // Unpausing the device starts the callbacks, so every audio field they use is set before
      // this line.
      lav::SDL_PauseAudioDevice(audioDevice_, 0);
      return true;
    }
    case AVMEDIA_TYPE_VIDEO:
      stream->discard = AVDISCARD_DEFAULT;
      videoIndex_ = index;
      videoDecoder_ = std::move(decoder);
      rotation_ = DisplayRotation(*stream);
      frameWidth_ = par.width;
      frameHeight_ = par.height;
      videoFrameRate_ = lav::av_guess_frame_rate(format_, stream, nullptr);
      // The video thread starts only after the stream fields it reads have been set.
      videoQueue_.PutFlush();
      videoThread_ = std::thread([this] { VideoThread(); });
      return true;
    case AVMEDIA_TYPE_SUBTITLE:
      stream->discard = AVDISCARD_DEFAULT;
      subtitleIndex_ = index;
      subtitleDecoder_ = std::move(decoder);
      subtitleQueue_.PutFlush();
      subtitleThread_ = std::thread([this] { SubtitleThread(); });
      return true;
    default:
      return false;
  }
}

// Each stream's thread or device is stopped before the decoder it uses is freed. The index itself
// is kept.
void TPlayback::CloseStream(int index) {
  if (index < 0) return;
  if (index == videoIndex_) {
    videoQueue_.Abort();
    {
      std::lock_guard<std::mutex> lock(pictureLock_);
      pictureCond_.notify_all();
    }
    if (videoThread_.joinable()) videoThread_.join();
    videoQueue_.Flush();
    videoDecoder_.reset();
  } else if (index == audioIndex_) {
    audioQueue_.Abort();
    // The audio device is closed first, which stops the callbacks before the decoder, resampler,
    // frame and packet go.
    if (audioDevice_) lav::SDL_CloseAudioDevice(audioDevice_);
    audioDevice_ = 0;
    audioQueue_.Flush();
    audioDecoder_.reset();
    if (resampler_) lav::swr_free(&resampler_);
    lav::av_channel_layout_uninit(&resamplerLayout_);
    lav::av_frame_free(&audioFrame_);
    lav::av_packet_free(&audioPacket_);
  } else if (index == subtitleIndex_) {
    subtitleQueue_.Abort();
    {
      std::lock_guard<std::mutex> lock(subtitleLock_);
      subtitleCond_.notify_all();
    }
    if (subtitleThread_.joinable()) subtitleThread_.join();
    subtitleQueue_.Flush();
    subtitleDecoder_.reset();
    // Subtitles still queued are freed and their slots marked empty.
    for (TQueuedSubtitle& s : subtitles_)
      if (s.filled) {
        lav::avsubtitle_free(&s.sub);
        s.filled = false;
      }
  }
  format_->streams[index]->discard = AVDISCARD_ALL;
}

void TPlayback::CleanUp(bool failed) {
  // If opening never finished, ready_ becomes -1, which releases Start's wait.
  if (ready_ != 1) ready_ = -1;
  if (format_) {
    // CloseStream uses format_, so streams are closed only while the input is still open.
    CloseStream(audioIndex_);
    CloseStream(videoIndex_);
    CloseStream(subtitleIndex_);
  }
  // The stream indexes stay: the owner asks them until the playback is freed.
  if (format_) {
    std::lock_guard<std::mutex> codecLock(CodecLock());
    lav::avformat_close_input(&format_);
  }
  if (failed) {
    // A failed open asks the host's event loop to quit.
    host_.PushLoopQuit();
    ready_ = -2;
  }
}

bool TPlayback::QueuesFull() const {
  // The queues count as full when their total exceeds 15 MiB, or when every open stream has
  // enough. For example: audio at 400000 bytes, 6 video packets and no subtitles count as full.
  if (audioQueue_.Size() + videoQueue_.Size() + subtitleQueue_.Size() > kQueuesLimit) return true;
  return (audioIndex_ < 0 || audioQueue_.Size() > kAudioEnough) &&
         (videoIndex_ < 0 || videoQueue_.Count() > kPacketsEnough) &&
         (subtitleIndex_ < 0 || subtitleQueue_.Count() > kPacketsEnough);
}

void TPlayback::ReadLoop() {
  const std::string& name = options_.FileName;
  AVPacket* packet = lav::av_packet_alloc();
  if (!packet) return;
  while (!abort_) {
    // The input is told of pause changes once per change. The result of pausing is kept for
    // TogglePause.
    if (paused_ != lastPaused_) {
      lastPaused_ = paused_;
      if (lastPaused_)
        readPauseResult_ = lav::av_read_pause(format_);
      else
        lav::av_read_play(format_);
    }
    // A pending seek comes before anything else. The loop restarts, so the other checks run after
    // it.
    if (seekRequest_) {
      DoSeek();
      continue;
    }
    if (QueuesFull()) {
      Sleep(10);
      continue;
    }
    // At the end of input, an empty packet goes to the video queue every 10 ms so the decoder
    // gives out its last pictures. allDrained_ is set once all queues are empty.
    if (endOfInput_) {
      if (videoIndex_ >= 0) {
        AVPacket empty{};
        empty.stream_index = videoIndex_;
        videoQueue_.Put(empty);
        // Wakes a pause waiting in TogglePause for a picture that will not come.
        pictureReady_.Set();
      }
      Sleep(10);
      if (audioQueue_.Size() + videoQueue_.Size() + subtitleQueue_.Size() == 0) allDrained_ = true;
      continue;
    }
    insideRead_ = true;
    const int result = lav::av_read_frame(format_, packet);
    insideRead_ = false;
    // The packet read during a close is dropped unqueued.
    if (abort_) {
      if (result >= 0) lav::av_packet_unref(packet);
      break;
    }
    if (result < 0) {
      if (result == AVERROR(EAGAIN)) {
        Sleep(10);
        continue;
      }
      // Any read error also releases a pause waiting for a picture.
      if (videoIndex_ >= 0) pictureReady_.Set();
      // A read error is logged once per seek. DoSeek clears the flag.
      if (!imageSequence_ && !readErrorReported_) {
        readErrorReported_ = true;
        if (result == AVERROR_EOF)
          Log(host_.LogSender(), llInfo, Format("reach end of file: %s", name.c_str()));
        else
          Log(host_.LogSender(), llError, Format("error #%d while reading file: %s", result, name.c_str()));
      }
      if (result == AVERROR_EOF) endOfInput_ = true;
      // An I/O error on the input ends reading as the end of file does, even for errors other than
      // EOF.
      if (format_->pb && format_->pb->error) {
        // The container cannot go on; what was read still plays to its end.
        endOfInput_ = true;
        continue;
      }
      // Other errors retry after 100 ms. EOF loops at once into the end-of-input branch.
      if (result != AVERROR_EOF) Sleep(100);
      continue;
    }
    // Packets of streams that are not open are dropped.
    if (packet->stream_index == audioIndex_)
      audioQueue_.Put(*packet);
    else if (packet->stream_index == videoIndex_)
      videoQueue_.Put(*packet);
    else if (packet->stream_index == subtitleIndex_)
      subtitleQueue_.Put(*packet);
    lav::av_packet_unref(packet);
  }
  lav::av_packet_free(&packet);
}

void TPlayback::RequestSeek(unsigned flags, std::int64_t target, std::int64_t step) {
  // A new request is ignored while one is still pending; SeekAfterPending in the owner handles
  // that case.
  if (seekRequest_) return;
  pausedAtSeek_ = paused_.load();
  seekTarget_ = target;
  seekStep_ = step;
  // Only the low four bits are passed on to the seek calls. A seek is exact unless it is by byte
  // or to a key frame.
  seekFlags_ = flags & 0xF;
  seekExact_ = (flags & (sfByte | sfKeyFrame)) == 0;
  seekDone_.Reset();
  // The request is raised last, so the read thread sees all the fields above once it sees it.
  seekRequest_ = true;
}

void TPlayback::DoSeek() {
  const std::int64_t target = seekTarget_, step = seekStep_;
  const int flags = int(seekFlags_);
  const bool exact = seekExact_;
  // An exact seek lands on the key frame at or before the target and decodes on from there.
  const std::int64_t lower = step > 0 && !exact ? target - step + 2 : INT64_MIN;
  const std::int64_t upper = exact ? target : step < 0 ? target - step - 2 : INT64_MAX;
  int result = lav::avformat_seek_file(format_, -1, lower, target, upper, flags);
  // If the ranged seek fails, three fallbacks follow: backward first for exact seeks, then with
  // the given flags, then with the backward flag toggled.
  if (result < 0 && exact) result = lav::av_seek_frame(format_, -1, target, flags | AVSEEK_FLAG_BACKWARD);
  if (result < 0) result = lav::av_seek_frame(format_, -1, target, flags);
  if (result < 0) result = lav::av_seek_frame(format_, -1, target, flags ^ AVSEEK_FLAG_BACKWARD);
  if (result < 0) {
    Log(host_.LogSender(), llError, Format("%s: error while seeking", options_.FileName.c_str()));
    // A failed seek releases a pause waiting for a picture. The serial is unchanged, so the
    // pictures already queued still play.
    if (videoIndex_ >= 0) pictureReady_.Set();
  } else {
    const double seconds = target / 1000000.0;
    // exactTarget_ is NaN for inexact seeks, so the decoders skip nothing.
    exactTarget_ = exact ? seconds : std::nan("");
    {
      // Until the sound after the seek plays, the master clock stands at the target.
      std::lock_guard<std::mutex> lock(audioClockLock_);
      audioClock_ = seconds;
      heardAt_ = 0;
    }
    // The serial is raised before the flush markers are queued. RefreshVideo drops every picture
    // whose serial differs.
    ++seekSerial_;
    if (audioIndex_ >= 0) {
      audioQueue_.Flush();
      audioQueue_.PutFlush();
    }
    if (subtitleIndex_ >= 0) {
      subtitleQueue_.Flush();
      subtitleQueue_.PutFlush();
    }
    if (videoIndex_ >= 0) {
      videoQueue_.Flush();
      videoQueue_.PutFlush();
      pictureReady_.Reset();
      // A seek made while paused shows its first picture.
      if (pausedAtSeek_) showWhilePaused_ = 1;
    }
  }
  // End and error states are cleared on success or failure, so reading resumes.
  readErrorReported_ = false;
  allDrained_ = false;
  endOfInput_ = false;
  if (format_->pb) format_->pb->eof_reached = 0;
  seekRequest_ = false;
  seekDone_.Set();
}

// ---- Pause and clocks ----

void TPlayback::TogglePause() {
  // Waits up to 250 ms for a pending seek to finish; after that, seekDone_ is set anyway.
  if (!seekDone_.WaitFor(250)) seekDone_.Set();
  if (abort_) return;
  if (paused_) {
    const double now = Now();
    // On resume, the frame timer moves on by the time since the last picture was shown. Shown at
    // wall time 100 with pts 10 (drift -90), then resumed at 105: 105 - 90 - 10 = 5 seconds.
    frameTimer_ = frameTimer_ + now + currentPtsDrift_ - currentPts_;
    // If the input cannot pause, the video clock goes on from the paused picture's time instead of
    // moving on by the pause.
    if (readPauseResult_ != AVERROR(ENOSYS)) currentPts_ = currentPtsDrift_ + now;
    currentPtsDrift_ = currentPts_ - now;
    paused_ = false;
  } else {
    if (videoIndex_ >= 0) {
      // Before pausing, waits up to 250 ms for a picture, so the pause lands on one.
      if (!pictureReady_.WaitFor(250)) pictureReady_.Set();
      if (abort_) return;
      // Nothing shown since the last seek: the picture it brings is still to be shown.
      std::lock_guard<std::mutex> lock(pictureLock_);
      if (shownSerial_ != seekSerial_) showWhilePaused_ = 1;
    }
    paused_ = true;
  }
}

double TPlayback::AudioClock() const {
  // The time of the sound being heard: what the last callback handed over, less what the
  // device still holds, moved on by the time since (not while paused: then nothing plays).
  std::lock_guard<std::mutex> lock(audioClockLock_);
  // heardAt_ 0 means no callback has run since the last seek: the clock stands at the seek target.
  if (heardAt_ == 0) return audioClock_;
  if (paused_) return heardClock_;
  return heardClock_ + (lav::av_gettime_relative() - heardAt_) / 1000000.0;
}

double TPlayback::VideoClock() const {
  if (paused_) return currentPts_;
  // A drift of 0 means nothing has been shown yet; the clock then reports the file's start.
  if (currentPtsDrift_ != 0) return Now() + currentPtsDrift_;
  return startTime_ / 1000000.0;
}

double TPlayback::MasterClock() const {
  return audioIndex_ >= 0 ? AudioClock() : VideoClock();
}

AVFrame* TPlayback::ShownPicture(double& pts) const {
  std::lock_guard<std::mutex> lock(pictureLock_);
  pts = shownPts_;
  // Returns a clone, so the caller draws outside the lock; the caller frees it.
  return shown_ ? lav::av_frame_clone(shown_) : nullptr;
}

bool TPlayback::FirstShownAfterSeek(double& pts, std::int64_t& shownAt) const {
  std::lock_guard<std::mutex> lock(pictureLock_);
  // False while a seek is pending, or until the current seek's first picture has been shown.
  if (seekRequest_ || !shown_ || shownSerial_ != seekSerial_) return false;
  pts = firstShownPts_;
  shownAt = firstShownAt_;
  return true;
}

// ---- Video thread ----

bool TPlayback::BuildGraph(const AVFrame& frame) {
  if (graph_) lav::avfilter_graph_free(&graph_);
  graphSource_ = graphSink_ = nullptr;
  graph_ = lav::avfilter_graph_alloc();
  if (!graph_) return false;
  lav::av_opt_set(graph_, "scale_sws_opts", "flags=bilinear", 0);
  const AVStream& stream = *format_->streams[videoIndex_];
  AVRational sar = frame.sample_aspect_ratio;
  // A missing or invalid sample aspect falls back to the stream's, then to 1:1.
  if (sar.num <= 0 || sar.den <= 0)
    sar = stream.sample_aspect_ratio.num > 0 ? stream.sample_aspect_ratio : AVRational{1, 1};
  const std::string args =
      Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", frame.width, frame.height,
             frame.format, stream.time_base.num, stream.time_base.den, sar.num, sar.den);
  if (lav::avfilter_graph_create_filter(&graphSource_, lav::avfilter_get_by_name("buffer"), "src",
                                        args.c_str(), nullptr, graph_) < 0 ||
      lav::avfilter_graph_create_filter(&graphSink_, lav::avfilter_get_by_name("buffersink"), "out", nullptr,
                                        nullptr, graph_) < 0)
    return false;
  const enum AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
  if (lav::av_opt_set_bin(graphSink_, "pix_fmts", reinterpret_cast<const std::uint8_t*>(formats),
                          sizeof(formats[0]), AV_OPT_SEARCH_CHILDREN) < 0)
    return false;
  // Turned recordings are shown upright; the sink takes planar 4:2:0 only.
  const std::string chain = std::string(TurnChain(rotation_)) + "null";
  AVFilterInOut* outputs = lav::avfilter_inout_alloc();
  AVFilterInOut* inputs = lav::avfilter_inout_alloc();
  bool ok = outputs && inputs;
  if (ok) {
    // The chain's open input is labelled "in" (the source's output) and its open output "out" (the
    // sink's input).
    outputs->name = lav::av_strdup("in");
    outputs->filter_ctx = graphSource_;
    inputs->name = lav::av_strdup("out");
    inputs->filter_ctx = graphSink_;
    ok = lav::avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr) >= 0 &&
         lav::avfilter_graph_config(graph_, nullptr) >= 0;
  }
  // The in/out lists are freed whether parsing succeeded or not.
  lav::avfilter_inout_free(&outputs);
  lav::avfilter_inout_free(&inputs);
  if (!ok) return false;
  // The input geometry is remembered; VideoThread rebuilds the graph when a frame differs.
  graphWidth_ = frame.width;
  graphHeight_ = frame.height;
  graphFormat_ = frame.format;
  return true;
}

int TPlayback::GetVideoFrame(AVFrame* frame) {
  AVCodecContext* decoder = videoDecoder_.get();
  for (;;) {
    // Frames the decoder already holds are taken first; a new packet is fed only when it has none.
    const int received = lav::avcodec_receive_frame(decoder, frame);
    if (received >= 0) {
      frame->pts = frame->best_effort_timestamp;
      if (SkippedBeforeTarget(frame)) continue;
      // Late pictures are dropped here, before any conversion.
      skipCount_ += 1;
      if (skipCount_ >= skipFactor_) {
        skipCount_ -= std::max(1.0, skipFactor_.load());
        return 1;
      }
      lav::av_frame_unref(frame);
      ++dropped_;
      continue;
    }
    // At the decoder's end, a picture held back before an exact target stands for that target.
    if (received == AVERROR_EOF && heldPicture_) {
      // The target lies past the last picture: the last one stands for it.
      lav::av_frame_move_ref(frame, heldPicture_);
      lav::av_frame_free(&heldPicture_);
      EndSkipping();
      return 1;
    }
    AVPacket packet{};
    const TPacketQueue::TGetResult got = videoQueue_.Get(packet, true);
    if (got == TPacketQueue::gotAborted) return -1;
    // A flush resets the decoder and takes the new skip target. Pictures still waiting lose their
    // due time, and the thread waits until RefreshVideo has dropped them. Frame timing then
    // restarts from now.
    if (got == TPacketQueue::gotFlush) {
      lav::avcodec_flush_buffers(decoder);
      draining_ = false;
      videoSkipBefore_ = exactTarget_;
      lav::av_frame_free(&heldPicture_);
      {
        std::unique_lock<std::mutex> lock(pictureLock_);
        for (TPicture& p : pictures_) p.target = 0;
        decodeSerial_ = seekSerial_;
        pictureCond_.wait(lock, [this] { return pictureSize_ == 0 || abort_; });
        frameLastPts_ = std::nan("");
        frameLastDelay_ = 0;
      }
      frameTimer_ = Now();
      skipFactor_ = 1;
      skipCount_ = 0;
      continue;
    }
    if (!packet.data) {
      // The end: the decoder gives out the pictures it holds back.
      if (!draining_) {
        draining_ = true;
        lav::avcodec_send_packet(decoder, nullptr);
      }
      if (!endReported_) host_.PositionUpdate();
      lav::av_packet_unref(&packet);
      continue;
    }
    // A real packet after draining (input after a seek to near the end) needs the decoder flushed
    // before it accepts input.
    if (draining_) {
      lav::avcodec_flush_buffers(decoder);
      draining_ = false;
    }
    // On the way to an exact seek's target, pictures nothing refers to and that come before
    // it need not be decoded at all (near the end, where the last picture may have to stand
    // for the target, all are).
    const double end = duration_ > 0 ? (startTime_ + duration_) / 1000000.0 : INFINITY;
    const bool unneeded =
        !std::isnan(videoSkipBefore_) && videoSkipBefore_ + 1 < end && packet.pts != AV_NOPTS_VALUE &&
        Seconds(packet.pts, format_->streams[videoIndex_]->time_base) + FrameDuration() <= videoSkipBefore_;
    decoder->skip_frame = unneeded ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    if (lav::avcodec_send_packet(decoder, &packet) < 0)
      Log(host_.LogSender(), llDebug, "video packet refused by the decoder");
    lav::av_packet_unref(&packet);
  }
}

bool TPlayback::SkippedBeforeTarget(AVFrame* frame) {
  if (std::isnan(videoSkipBefore_)) return false;
  // A picture without a stamp takes the running video clock.
  const double pts = frame->pts != AV_NOPTS_VALUE
                         ? Seconds(frame->pts, format_->streams[videoIndex_]->time_base)
                         : videoClock_.load();
  // The picture on screen at the target is the one whose time span holds it.
  if (pts + FrameDuration() > videoSkipBefore_ + 0.0005) {
    lav::av_frame_free(&heldPicture_);
    EndSkipping();
    return false;
  }
  // Only the newest picture before the target is kept; each one replaces the last.
  if (!heldPicture_) heldPicture_ = lav::av_frame_alloc();
  if (heldPicture_) {
    lav::av_frame_unref(heldPicture_);
    lav::av_frame_move_ref(heldPicture_, frame);
  }
  lav::av_frame_unref(frame);
  return true;
}

void TPlayback::EndSkipping() {
  videoSkipBefore_ = std::nan("");
  // Decoding up to the target took its time: the pictures from here on are timed from now.
  frameTimer_ = Now();
  skipFactor_ = 1;
  skipCount_ = 0;
}

double TPlayback::FrameDuration() const {
  // For example, a rate of 25/1 gives 0.04; an unknown rate also counts as 0.04 s.
  return videoFrameRate_.num > 0 ? double(videoFrameRate_.den) / videoFrameRate_.num : 0.04;
}

double TPlayback::TargetTime(double pts) {
  // pictureLock_ held.
  // The first picture after opening or a seek is timed from when it is ready, not from
  // when decoding began (or the next ones would count as late and be dropped).
  if (std::isnan(frameLastPts_)) frameTimer_ = Now();
  // The delay is the gap between stamps. A gap that is not positive, or is 10 s or more, reuses
  // the last good delay.
  double delay = std::isnan(frameLastPts_) ? 0 : pts - frameLastPts_;
  if (delay <= 0 || delay >= 10.0)
    delay = frameLastDelay_;
  else
    frameLastDelay_ = delay;
  frameLastPts_ = pts;
  if (audioIndex_ >= 0) {
    // Pictures follow the sound by half the difference at each picture (two are queued, so
    // the whole of it reaches the screen), once it is 10 ms: waiting until it is a whole
    // frame, then skipping or doubling a frame, lets the two drift a frame apart.
    const double diff = VideoClock() - MasterClock();
    // diff > 0 means the video is ahead. With a 0.04 s delay, 0.03 s ahead gives 0.055 s, and 0.1
    // s behind gives max(0, -0.01) = 0.
    if (std::fabs(diff) < kNoSyncThreshold && std::fabs(diff) >= kSyncThreshold)
      delay = std::max(0.0, delay + diff / 2);
  }
  // Returns the absolute wall-clock time at which the picture is due.
  frameTimer_ = frameTimer_ + delay;
  return frameTimer_;
}

int TPlayback::OutputPicture(AVFrame* picture, double pts, bool known, std::int64_t pos) {
  // A picture without a stamp continues the clock; a stamp of 0 is a real one (the first
  // picture after a seek to the start must not take the clock of the old position).
  if (known)
    videoClock_ = pts;
  else
    pts = videoClock_;
  double frameDelay = FrameDuration();
  // A repeat_pict of 1 lengthens the picture by half a frame, for example 0.04 to 0.06 s.
  frameDelay += picture->repeat_pict * frameDelay * 0.5;
  videoClock_ = videoClock_ + frameDelay;
  {
    std::unique_lock<std::mutex> lock(pictureLock_);
    // A full ring with no refresh waiting means decoding is ahead, so drops ease (the factor is
    // floored at 0.95).
    if (pictureSize_ >= 2 && !refreshPending_) skipFactor_ = std::max(0.95, skipFactor_ * 0.95);
    pictureCond_.wait(lock, [this] { return pictureSize_ < 2 || abort_; });
    if (abort_) return -1;
  }
  // The hook sees every picture that reaches the ring, in microseconds from the file's start. For
  // example, 12.5 s with a start of 1400000 gives 11100000.
  host_.HookPicture(*picture, std::llround(pts * 1000000) - startTime_);
  std::lock_guard<std::mutex> lock(pictureLock_);
  TPicture& entry = pictures_[pictureWrite_];
  if (entry.frame) lav::av_frame_free(&entry.frame);
  // A clone: the caller unreferences its frame after this returns.
  entry.frame = lav::av_frame_clone(picture);
  if (!entry.frame) return -1;
  entry.pts = pts;
  entry.pos = pos;
  entry.serial = decodeSerial_;
  entry.target = TargetTime(pts);
  // Two slots; the ring is counted full at pictureSize_ 2.
  pictureWrite_ = (pictureWrite_ + 1) % 2;
  ++pictureSize_;
  return 0;
}

void TPlayback::VideoThread() {
  AVFrame* decoded = lav::av_frame_alloc();
  AVFrame* filtered = lav::av_frame_alloc();
  while (decoded && filtered && !abort_) {
    while (paused_ && !videoQueue_.Aborted() && !pausedAtSeek_ && firstPictures_ == 0) Sleep(10);
    const int got = GetVideoFrame(decoded);
    if (got < 0) break;
    // The stream position is taken before the frame is unreferenced.
    const std::int64_t pos = decoded->pkt_pos;
    if (!graph_ || decoded->width != graphWidth_ || decoded->height != graphHeight_ ||
        decoded->format != graphFormat_) {
      if (!BuildGraph(*decoded)) {
        Log(host_.LogSender(), llError, "Cannot build the picture filter graph");
        break;
      }
    }
    // KEEP_REF makes the source take its own reference, so the decoded frame can be unreferenced
    // right after.
    if (lav::av_buffersrc_add_frame_flags(graphSource_, decoded, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) break;
    lav::av_frame_unref(decoded);
    bool failed = false;
    while (lav::av_buffersink_get_frame(graphSink_, filtered) >= 0) {
      const AVRational base = lav::av_buffersink_get_time_base(graphSink_);
      const bool known = filtered->pts != AV_NOPTS_VALUE;
      // A picture without a stamp continues the video clock; the stamp is converted in the sink's
      // time base.
      if (OutputPicture(filtered, known ? Seconds(filtered->pts, base) : 0, known, pos) < 0) failed = true;
      lav::av_frame_unref(filtered);
      if (failed) break;
      pictureReady_.Set();
      endReported_ = false;
      // Once a picture of the current seek is out, the video thread sleeps again while paused.
      if (!seekRequest_ && seekSerial_ == decodeSerial_) pausedAtSeek_ = false;
      const int first = firstPictures_;
      // firstPictures_ goes 1, then 2, then 0, so a paused start decodes two pictures: enough to
      // fill the ring.
      if (first != 0) firstPictures_ = first == 1 ? 2 : 0;
    }
    if (failed) break;
  }
  if (graph_) lav::avfilter_graph_free(&graph_);
  lav::av_frame_free(&decoded);
  lav::av_frame_free(&filtered);
  lav::av_frame_free(&heldPicture_);
  // Lets the sound stop waiting for a picture.
  videoEnded_ = true;
}

// ---- Subtitles ----

void TPlayback::SubtitleThread() {
  for (;;) {
    while (paused_ && !subtitleQueue_.Aborted() && !pausedAtSeek_) Sleep(10);
    AVPacket packet{};
    const TPacketQueue::TGetResult got = subtitleQueue_.Get(packet, true);
    if (got == TPacketQueue::gotAborted) return;
    // A flush clears every queued subtitle and wakes a decode waiting for room.
    if (got == TPacketQueue::gotFlush) {
      lav::avcodec_flush_buffers(subtitleDecoder_.get());
      std::lock_guard<std::mutex> lock(subtitleLock_);
      for (TQueuedSubtitle& s : subtitles_)
        if (s.filled) {
          lav::avsubtitle_free(&s.sub);
          s.filled = false;
        }
      subtitleRead_ = subtitleWrite_ = subtitleSize_ = 0;
      subtitleCond_.notify_all();
      continue;
    }
    {
      std::unique_lock<std::mutex> lock(subtitleLock_);
      // Decoding waits for a free slot among the four.
      subtitleCond_.wait(lock, [this] { return subtitleSize_ < 4 || abort_; });
      if (abort_) {
        lav::av_packet_unref(&packet);
        return;
      }
    }
    AVSubtitle sub{};
    int gotSubtitle = 0;
    // A packet without a stamp counts as time 0.
    const double pts =
        packet.pts != AV_NOPTS_VALUE ? Seconds(packet.pts, format_->streams[subtitleIndex_]->time_base) : 0;
    if (lav::avcodec_decode_subtitle2(subtitleDecoder_.get(), &sub, &gotSubtitle, &packet) >= 0 &&
        gotSubtitle) {
      // Only bitmap subtitles (format 0) are kept; the others are freed at once.
      if (sub.format == 0) {
        std::lock_guard<std::mutex> lock(subtitleLock_);
        TQueuedSubtitle& entry = subtitles_[subtitleWrite_];
        if (entry.filled) lav::avsubtitle_free(&entry.sub);
        entry.sub = sub;
        entry.pts = pts;
        entry.filled = true;
        subtitleWrite_ = (subtitleWrite_ + 1) % 4;
        ++subtitleSize_;
      } else {
        lav::avsubtitle_free(&sub);
      }
    }
    lav::av_packet_unref(&packet);
  }
}

// ---- Display step (play thread) ----

void TPlayback::DropHeadPicture() {
  // pictureLock_ held.
  pictureRead_ = (pictureRead_ + 1) % 2;
  --pictureSize_;
  // Wakes OutputPicture, which waits for room, and the flush wait, which waits for an empty ring.
  pictureCond_.notify_all();
}

void TPlayback::RefreshVideo(bool fromTimer) {
  if (videoIndex_ < 0) {
    // Sound only: the waveform is drawn and the position reported, except on timer ticks while
    // paused.
    if (audioIndex_ >= 0 && !(fromTimer && paused_)) {
      Draw();
      host_.PositionUpdate();
    }
    return;
  }
  bool discarded = false;
  {
    std::unique_lock<std::mutex> lock(pictureLock_);
    for (;;) {
      // Pictures decoded before the last seek are never shown.
      while (pictureSize_ > 0 && pictures_[pictureRead_].serial != seekSerial_) {
        DropHeadPicture();
        discarded = true;
      }
      if (pictureSize_ == 0) {
        lock.unlock();
        // Nothing new to show: the timer only follows the clock (a paused or ended player
        // stays idle); the picture on screen is drawn again only when the window asks.
        // Until a seek's first picture is on screen, the clock still runs from the old place.
        if (!fromTimer)
          Draw();
        else if (!paused_ && !discarded && !seekRequest_ && shownSerial_ == seekSerial_)
          host_.PositionUpdate();
        return;
      }
      TPicture& entry = pictures_[pictureRead_];
      const double now = Now();
      if (paused_) {
        // While paused, only the pictures allowed by showWhilePaused_ go on screen; the rest wait.
        if (showWhilePaused_ <= 0) {
          if (!fromTimer) {
            lock.unlock();
            Draw();
          }
          return;
        }
        --showWhilePaused_;
      } else if (now < entry.target) {
        return;
      }
      currentPts_ = entry.pts;
      currentPtsDrift_ = entry.pts - now;
      // The next due time: the next picture's, or with only this one queued, this one's plus the
      // span the decoder has run ahead of it.
      double nextTarget = entry.target + (videoClock_ - entry.pts);
      if (pictureSize_ > 1) nextTarget = std::max(pictures_[(pictureRead_ + 1) % 2].target, entry.target);
      // The first picture after a seek is the one asked for: it is shown however late.
      const bool firstAfterSeek = entry.serial != shownSerial_;
      // A late picture raises the drop factor, but is dropped only if another picture is waiting
      // or it is more than 0.5 s late. With next due at 100.20 and one picture queued, it is still
      // shown at 100.30 but dropped at 100.80.
      if (!paused_ && !liveCapture_ && !firstAfterSeek && now > nextTarget) {
        skipFactor_ = skipFactor_ * 1.05;
        if (pictureSize_ > 1 || now > nextTarget + 0.5) {
          DropHeadPicture();
          ++dropped_;
          discarded = true;
          continue;
        }
      }
      // The picture goes on screen.
      if (entry.serial != shownSerial_) {
        firstShownPts_ = entry.pts;
        firstShownAt_ = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
      }
      if (shown_) lav::av_frame_free(&shown_);
      shown_ = lav::av_frame_clone(entry.frame);
      shownPts_ = entry.pts;
      shownSerial_ = entry.serial;
      ++shownCount_;
      if (audioIndex_ >= 0) lastSyncDiff_ = std::fabs(AudioClock() - entry.pts);
      DropHeadPicture();
      break;
    }
  }
  // Drawn outside the lock. No position update follows a step that dropped anything.
  Draw();
  if (!discarded) host_.PositionUpdate();
}

void TPlayback::Draw() {
  if (videoIndex_ < 0) {
    if (audioIndex_ >= 0)
      output_.DrawWaveform(sampleRing_.data(), kSampleRing, WaveformStart(), audioChannels_);
    return;
  }
  double pts = 0;
  // Clone of the shown picture; freed at the end of this method.
  AVFrame* picture = ShownPicture(pts);
  if (!picture) return;
  std::vector<const TSubtitleRect*> rects;
  std::vector<TSubtitleRect> owned;
  if (subtitleIndex_ >= 0) {
    std::lock_guard<std::mutex> lock(subtitleLock_);
    // Subtitles whose time is over go; the head one shows once its time has come.
    while (subtitleSize_ > 0) {
      TQueuedSubtitle& head = subtitles_[subtitleRead_];
      // Times in the subtitle are milliseconds from its pts. A subtitle at 5.0 s with end 2000 is
      // over after 7.0 s. It is also replaced once the next one's start has been reached.
      const bool over = pts > head.pts + head.sub.end_display_time / 1000.0;
      const TQueuedSubtitle& next = subtitles_[(subtitleRead_ + 1) % 4];
      const bool replaced = subtitleSize_ > 1 && pts > next.pts + next.sub.start_display_time / 1000.0;
      if (!over && !replaced) break;
      lav::avsubtitle_free(&head.sub);
      head.filled = false;
      subtitleRead_ = (subtitleRead_ + 1) % 4;
      --subtitleSize_;
      subtitleCond_.notify_all();
    }
    if (subtitleSize_ > 0) {
      const TQueuedSubtitle& head = subtitles_[subtitleRead_];
      if (pts >= head.pts + head.sub.start_display_time / 1000.0) {
        for (unsigned i = 0; i < head.sub.num_rects; ++i) {
          const AVSubtitleRect& r = *head.sub.rects[i];
          // Only bitmap rects with pixels, a palette and a positive size are drawn.
          if (r.type != SUBTITLE_BITMAP || !r.data[0] || !r.data[1] || r.w <= 0 || r.h <= 0) continue;
          TSubtitleRect rect;
          rect.X = r.x;
          rect.Y = r.y;
          rect.Width = r.w;
          rect.Height = r.h;
          rect.Indexes.resize(std::size_t(r.w) * r.h);
          for (int y = 0; y < r.h; ++y)
            std::memcpy(&rect.Indexes[std::size_t(y) * r.w], r.data[0] + std::size_t(y) * r.linesize[0], r.w);
          const auto* palette = reinterpret_cast<const std::uint32_t*>(r.data[1]);
          for (int c = 0; c < std::min(r.nb_colors, 256); ++c) rect.Palette[c] = RgbaToYuva(palette[c]);
          owned.push_back(std::move(rect));
        }
      }
    }
  }
  // Pointers are taken only once owned is complete, since push_back may move its elements.
  for (const TSubtitleRect& r : owned) rects.push_back(&r);
  output_.DrawPicture(*picture, rects);
  lav::av_frame_free(&picture);
}

int TPlayback::WaveformStart() {
  const int nb = audioChannels_;
  if (nb <= 0) return 0;
  int areaWidth = 0, areaHeight = 0;
  output_.AreaSize(areaWidth, areaHeight);
  // While paused, the last start is returned, so the waveform stands still.
  if (paused_) return lastWaveStart_;
  // The delay is counted in sample frames not yet heard: the decoded bytes still waiting, less the
  // frames played since the last callback, plus two area widths (at least one).
  double delay = double(std::max(0, audioBufferSize_ - audioBufferIndex_)) / (2 * nb);
  const std::int64_t last = lastCallbackUs_;
  if (last != 0) delay -= double(lav::av_gettime() - last) * audioRate_ / 1000000.0;
  delay += 2 * areaWidth;
  if (delay < areaWidth) delay = areaWidth;
  // Wraps negative indexes too: at(-3) is 131069.
  const auto at = [](int i) { return ((i % kSampleRing) + kSampleRing) % kSampleRing; };
  int start = at(sampleRingIndex_ - int(delay) * nb);
  int best = start, bestScore = INT_MIN;
  // Looks back over up to 1000 samples, one frame at a time, for the steepest fall across 9 frames
  // where the sign changes between frames 4 and 5; this keeps the trace steady from one draw to
  // the next.
  for (int i = 0; i < 1000; i += nb) {
    const int j = at(start - i);
    const int score = sampleRing_[j] - sampleRing_[at(j + 9 * nb)];
    const int a = sampleRing_[at(j + 4 * nb)], b = sampleRing_[at(j + 5 * nb)];
    if (score > bestScore && ((a < 0) != (b < 0))) {
      bestScore = score;
      best = j;
    }
  }
  lastWaveStart_ = best;
  return best;
}

void TPlayback::RefreshThread() {
  while (!abort_) {
    // A new refresh is asked for only once the previous one has been cleared. The interval is 20
    // ms for sound only and 5 ms otherwise.
    if (!refreshPending_) {
      refreshPending_ = true;
      host_.PushLoopRefresh();
    }
    Sleep(audioIndex_ >= 0 && videoIndex_ < 0 ? 20 : 5);
  }
}

// ---- Sound (SDL's audio thread) ----

void TPlayback::AudioCallbackEntry(void* opaque, Uint8* stream, int len) {
  static_cast<TPlayback*>(opaque)->AudioCallback(stream, len);
}

int TPlayback::DecodeAudioFrame() {
  AVCodecContext* decoder = audioDecoder_.get();
  for (;;) {
    // Returns -1 (silence) while paused, after an abort, while waiting for the first picture, or
    // when the queue is empty. The read is non-blocking, so the callback never waits.
    if (paused_ || audioQueue_.Aborted()) return -1;
    if (WaitsForPicture()) return -1;
    const int received = lav::avcodec_receive_frame(decoder, audioFrame_);
    if (received >= 0) {
      AVFrame& f = *audioFrame_;
      const AVRational base = format_->streams[audioIndex_]->time_base;
      // After an exact seek the sound starts at the target, as the picture does.
      double dropSeconds = 0;
      if (!std::isnan(audioSkipBefore_) && f.pts != AV_NOPTS_VALUE && f.sample_rate > 0) {
        const double start = Seconds(f.pts, base);
        // Sound before an exact target is dropped. Example: a frame at 9.98 s of 1024 samples at
        // 48 kHz ends at 10.0013 s, so 0.02 s (960 output frames at 48 kHz) is cut from its start.
        if (start + double(f.nb_samples) / f.sample_rate <= audioSkipBefore_) {
          lav::av_frame_unref(audioFrame_);
          continue;
        }
        dropSeconds = std::max(0.0, audioSkipBefore_ - start);
        audioSkipBefore_ = std::nan("");
      }
      // The resampler is rebuilt whenever the input format, rate or layout changes.
      if (f.format != resamplerFormat_ || f.sample_rate != resamplerRate_ ||
          lav::av_channel_layout_compare(&f.ch_layout, &resamplerLayout_) != 0 || !resampler_) {
        if (resampler_) lav::swr_free(&resampler_);
        AVChannelLayout out{};
        lav::av_channel_layout_default(&out, audioChannels_);
        const int made =
            lav::swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, audioRate_, &f.ch_layout,
                                     AVSampleFormat(f.format), f.sample_rate, 0, nullptr);
        lav::av_channel_layout_uninit(&out);
        if (made < 0 || lav::swr_init(resampler_) < 0) {
          const char* from = lav::av_get_sample_fmt_name(AVSampleFormat(f.format));
          Log(host_.LogSender(), llError,
              Format("Cannot convert %s sample format to %s sample format", from ? from : "?", "s16"));
          if (resampler_) lav::swr_free(&resampler_);
          // Setting the format to -1 forces a new attempt on the next frame. The frame itself is
          // lost.
          resamplerFormat_ = -1;
          lav::av_frame_unref(audioFrame_);
          continue;
        }
        resamplerFormat_ = f.format;
        resamplerRate_ = f.sample_rate;
        lav::av_channel_layout_uninit(&resamplerLayout_);
        lav::av_channel_layout_copy(&resamplerLayout_, &f.ch_layout);
      }
      // An upper bound on the output frames; the buffer only grows.
      const int outSamples = lav::swr_get_out_samples(resampler_, f.nb_samples);
      const std::size_t needed = std::size_t(std::max(outSamples, 0)) * 2 * audioChannels_;
      if (audioBuffer_.size() < needed) audioBuffer_.resize(needed);
      std::uint8_t* out[1] = {audioBuffer_.data()};
      const int converted = lav::swr_convert(resampler_, out, std::max(outSamples, 0),
                                             const_cast<const std::uint8_t**>(f.extended_data), f.nb_samples);
      // The clock is set to the frame's start, then moved past the dropped frames and the returned
      // data.
      if (f.pts != AV_NOPTS_VALUE) audioClock_ = Seconds(f.pts, base);
      lav::av_frame_unref(audioFrame_);
      if (converted < 0) {
        Log(host_.LogSender(), llError, "av_audio_convert() failed");
        continue;
      }
      const int frameBytes = 2 * audioChannels_;
      const int drop = std::min(converted, int(std::lround(dropSeconds * audioRate_)));
      if (drop > 0) {
        std::memmove(audioBuffer_.data(), audioBuffer_.data() + std::size_t(drop) * frameBytes,
                     std::size_t(converted - drop) * frameBytes);
        audioClock_ = audioClock_ + double(drop) / audioRate_;
      }
      if (converted - drop <= 0) continue;
      const int size = (converted - drop) * frameBytes;
      // For example, 4096 bytes of stereo at 48 kHz is 1024 frames, or 0.0213 s.
      audioClock_ = audioClock_ + double(size) / (2.0 * audioChannels_ * audioRate_);
      return size;
    }
    AVPacket& packet = *audioPacket_;
    const TPacketQueue::TGetResult got = audioQueue_.Get(packet, false);
    if (got == TPacketQueue::gotAborted || got == TPacketQueue::gotNothing) return -1;
    if (got == TPacketQueue::gotFlush) {
      lav::avcodec_flush_buffers(decoder);
      // The flush marker carries the seek's exact target to the sound side.
      audioSkipBefore_ = exactTarget_;
      continue;
    }
    // The empty end-of-input packet is not sent to the audio decoder.
    if (packet.data && lav::avcodec_send_packet(decoder, &packet) < 0)
      Log(host_.LogSender(), llInfo, "avcodec_decode_audio2() failed");
    lav::av_packet_unref(&packet);
  }
}

bool TPlayback::WaitsForPicture() {
  // Sound after a seek (or the start) waits for the first picture, so both begin together;
  // never for long, in case the pictures cannot come.
  if (videoIndex_ < 0 || videoEnded_ || shownSerial_ == seekSerial_) {
    audioWaitSince_ = 0;
    return false;
  }
  const std::int64_t now = lav::av_gettime_relative();
  if (audioWaitSince_ == 0) audioWaitSince_ = now;
  // Waits at most 2 s, then plays without the picture.
  return now - audioWaitSince_ < 2000000;
}

void TPlayback::AudioCallback(Uint8* stream, int len) {
  // Wall time of this callback, which WaveformStart uses to count the frames played since.
  lastCallbackUs_ = lav::av_gettime();
  const std::int64_t calledAt = lav::av_gettime_relative();
  while (len > 0) {
    if (audioBufferIndex_ >= audioBufferSize_) {
      if (audioQueue_.Aborted()) break;
      const int size = DecodeAudioFrame();
      if (size < 0) {
        // Nothing to play (paused, or the queue ran empty): a short stretch of silence.
        if (audioBuffer_.size() < std::size_t(kSilence)) audioBuffer_.resize(kSilence);
        std::memset(audioBuffer_.data(), 0, kSilence);
        audioBufferSize_ = kSilence;
      } else {
        // Samples are copied to the waveform ring only when there is no video.
        if (videoIndex_ < 0) {
          const auto* samples = reinterpret_cast<const std::int16_t*>(audioBuffer_.data());
          int w = sampleRingIndex_;
          for (int i = 0; i < size / 2; ++i) {
            sampleRing_[w] = samples[i];
            if (++w >= kSampleRing) w = 0;
          }
          sampleRingIndex_ = w;
        }
        audioBufferSize_ = size;
      }
      audioBufferIndex_ = 0;
    }
    const int n = std::min(len, audioBufferSize_ - audioBufferIndex_);
    // SDL_MixAudioFormat adds into the stream, so it is zeroed first. Muted output stays silent.
    std::memset(stream, 0, std::size_t(n));
    if (!host_.Mute())
      lav::SDL_MixAudioFormat(stream, audioBuffer_.data() + audioBufferIndex_, AUDIO_S16SYS, Uint32(n),
                              host_.AudioVolume());
    len -= n;
    stream += n;
    audioBufferIndex_ = audioBufferIndex_ + n;
  }
  // The rest is filled with silence if the queue was aborted mid-fill.
  if (len > 0) std::memset(stream, 0, std::size_t(len));
  const double bytesPerSecond = double(audioRate_) * 2 * audioChannels_;
  const int waiting = std::max(0, audioBufferSize_ - audioBufferIndex_);
  std::lock_guard<std::mutex> lock(audioClockLock_);
  // The device plays this callback's bytes after the ones it holds already.
  heardClock_ = audioClock_ - (2.0 * deviceBufferBytes_ + waiting) / bytesPerSecond;
  heardAt_ = calledAt;
}

}  // namespace vm
