/*
 * Adds seeking and single-picture video decoding to the base probe. SelectVideoStream fixes the
 * decode stream. DecodeNextFrame then opens a decoder for that stream and pulls packets through
 * ReceivePicture until a picture comes out. StorePicture copies that picture into a buffer the
 * probe owns and turns its stamp into microseconds, and GetBitmap converts this held copy. Seek
 * flushes the decoder and drops the held picture; endOfStream_ is cleared only by Seek and Close.
 * Decoder, packet, frame and picture buffer are owned through deleters that call the library, and
 * the decoder's deleter takes the shared codec lock.
 */
#include "media/av_probe.h"

#include <mutex>

#include "common/text_format.h"
#include "engine/av_entry_points.h"
#include "engine/ffmpeg_loader.h"
#include "engine/picture/stream_picture.h"

namespace vm {
namespace {

// Time base of one microsecond, used to turn stream ticks into the microseconds this probe accepts
// and reports.
const AVRational kMicroseconds{1, 1000000};
// The scaler's vector code may read past the last row of the held picture.
constexpr int kPictureSlack = 64;

}  // namespace

// Freeing a decoder takes the codec lock, as opening one does in OpenDecoder.
void TAVProbe::DecoderFree::operator()(AVCodecContext* context) const {
  std::lock_guard<std::mutex> codecLock(CodecLock());
  lav::avcodec_free_context(&context);
}

void TAVProbe::PacketFree::operator()(AVPacket* packet) const {
  lav::av_packet_free(&packet);
}

void TAVProbe::FrameFree::operator()(AVFrame* frame) const {
  lav::av_frame_free(&frame);
}

// Skips the free when the av_free entry point is not bound.
void TAVProbe::BufferFree::operator()(std::uint8_t* buffer) const {
  if (lav::av_free) lav::av_free(buffer);
}

TAVProbe::TAVProbe() = default;

TAVProbe::~TAVProbe() {
  // Qualified call: this class's state is torn down before the base destructor runs.
  TAVProbe::Close();
}

void TAVProbe::Close() {
  seekStream_ = -1;
  seekStreamStart_ = -1;
  decodeStream_ = -1;
  endOfStream_ = false;
  // The held picture and the decoder go before the base class closes the format context the
  // decoder was opened for.
  ResetPicture();
  CloseDecoder();
  bitmapConverter_.Reset();
  // The base Close ends by recounting, which runs RecalculateCounts here again; with no context
  // left, seekStream_ and seekStreamStart_ stay at -1.
  TCustomAVProbe::Close();
}

void TAVProbe::RecalculateCounts() {
  TCustomAVProbe::RecalculateCounts();
  AVFormatContext* context = FormatContext();
  if (!context) return;
  // Time seeks go through the first video stream, else the first audio stream; -1 makes
  // av_seek_frame work in AV_TIME_BASE units, which are microseconds.
  seekStream_ = FirstVideoStream() >= 0 ? FirstVideoStream() : FirstAudioStream();
  const std::int64_t start =
      seekStream_ >= 0 ? context->streams[seekStream_]->start_time : context->start_time;
  // An unknown start counts as 0. The start is in the seek stream's ticks, or in container
  // microseconds when there is no seek stream, the same units Seek gives its target.
  seekStreamStart_ = start == AV_NOPTS_VALUE ? 0 : start;
}

void TAVProbe::ResetPicture() {
  pictureReady_ = false;
  framePixelFormat_ = frameWidth_ = frameHeight_ = -1;
  frameColorRange_ = AVCOL_RANGE_UNSPECIFIED;
  keyFrame_ = false;
  pictureType_ = 0;
  // A held picture and its stamps are dropped together; prevFramePTS_ and prevFramePosition_ are
  // kept.
  framePTS_ = packetDTS_ = packetPTS_ = AV_NOPTS_VALUE;
  packetStream_ = -1;
  framePosition_ = -1;
}

void TAVProbe::CloseDecoder() {
  decoder_.reset();
  decoderStream_ = -1;
  // draining_ belongs to one decoder; a new decoder accepts input again.
  draining_ = false;
}

bool TAVProbe::Seekable() {
  if (!FormatContext()) {
    Message(llWarning, "file not loaded.");
    return false;
  }
  // Moving in a context that another component reads would pull it from under that reader.
  if (!OwnsContext()) {
    Message(llWarning, "file cannot be seeked, handle is readonly.");
    return false;
  }
  return true;
}

bool TAVProbe::IsImageSequence() const {
  const AVFormatContext* context = FormatContext();
  // Only the image2 demuxer counts; Seek refuses such inputs, and DecodeNextFrame repeats their
  // held picture.
  return context && context->iformat && SameText(context->iformat->name, "image2");
}

std::int64_t TAVProbe::IOPosition() const {
  const AVFormatContext* context = FormatContext();
  // A zero move from the current place returns the byte position without moving; -1 when there is
  // no context or no I/O.
  return context && context->pb ? lav::avio_seek(context->pb, 0, SEEK_CUR) : -1;
}

bool TAVProbe::Seek(TSeekFlags flags, std::int64_t timestamp) {
  if (!Seekable()) return false;
  if (IsImageSequence()) {
    Message(llInfo, "\"image2\" format cannot to be seeked.");
    return false;
  }
  AVFormatContext* context = FormatContext();
  if (context->pb)
    Message(llDebug, Format("currunt position %lld bytes", static_cast<long long>(IOPosition())));
  // Only the four lowest bits are kept, and they go to av_seek_frame unchanged as its flags.
  flags &= 15;
  // A negative timestamp counts as 0.
  std::int64_t target = timestamp < 0 ? 0 : timestamp;
  if ((flags & sfByte) == 0) {
    if (seekStream_ >= 0) {
      AVStream& stream = *context->streams[seekStream_];
      // A zero denominator is repaired in place before rescaling: {1,0} becomes {1,1} and {0,0}
      // becomes {0,1}.
      if (stream.time_base.den == 0)
        stream.time_base.den = stream.time_base.num != 0 ? stream.time_base.num : 1;
      // Microseconds to stream ticks: 2,000,000 µs at a 1/90000 time base gives 180000.
      target = lav::av_rescale_q(target, kMicroseconds, stream.time_base);
    }
    // Stream times count from the stream's start stamp, so a start of 900 turns the target above
    // into 180900. Byte seeks skip both steps.
    if (seekStreamStart_ > 0) target += seekStreamStart_;
  }
  // Flushing drops pictures from before the jump that the decoder still holds.
  if (decoder_) lav::avcodec_flush_buffers(decoder_.get());
  draining_ = false;
  endOfStream_ = false;
  ResetPicture();

  // Gives the seek its own deadline for the interrupt callback.
  StartBlockingCall();
  const int libraryFlags = static_cast<int>(flags);
  int result;
  // Positive timestamps use the caller's flags alone.
  if (timestamp > 0) {
    result = lav::av_seek_frame(context, seekStream_, target, libraryFlags);
  } else {
    // The start: the key frame at or before it, else the first one after it.
    result = lav::av_seek_frame(context, seekStream_, target, libraryFlags | AVSEEK_FLAG_BACKWARD);
    if (result < 0)
      result = lav::av_seek_frame(context, seekStream_, target, libraryFlags & ~AVSEEK_FLAG_BACKWARD);
  }
  // Read after the seek, so it shows where the I/O landed.
  const std::string position = Format("seek to position %lld bytes", static_cast<long long>(IOPosition()));
  if (result < 0) {
    Message(llError, (flags & sfByte)
                         ? Format("could not seek to position %lld bytes", static_cast<long long>(target))
                         : Format("could not seek to position %0.3f seconds", timestamp / 1000000.0));
    // The failure stays the probe's last message; the position goes to the log only.
    TFFLogger::Instance().Log(this, llDebug, position);
  } else {
    Message(llDebug, position);
  }
  // A seek that leaves the I/O at end of file returns false even when av_seek_frame succeeded. It
  // also marks the end, so DecodeNextFrame refuses until the next seek.
  if (context->pb && lav::avio_feof(context->pb)) {
    if (result >= 0) Message(llInfo, "stream eof reached.");
    endOfStream_ = true;
    return false;
  }
  return result >= 0;
}

int TAVProbe::SelectVideoStream(int index) {
  if (!Seekable()) return -1;
  if (index < 0) {
    // A negative index keeps the current decode stream, else falls back to the first video stream
    // (cover pictures are left out of the base count).
    index = decodeStream_ >= 0 ? decodeStream_ : FirstVideoStream();
    if (index < 0) {
      Message(llError, "no video stream.");
      return -1;
    }
  } else if (index >= StreamCount()) {
    Message(llError, Format("stream index #%d is invalid.", index));
    return -1;
  }
  if (FormatContext()->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
    Message(llError, Format("stream #%d is not video stream.", index));
    return -1;
  }
  // Switching streams drops the held picture, whose stamps belong to the old stream; OpenDecoder
  // replaces the decoder later.
  if (index != decodeStream_) ResetPicture();
  decodeStream_ = index;
  return index;
}

bool TAVProbe::OpenDecoder() {
  AVStream& stream = *FormatContext()->streams[decodeStream_];
  // A zero or negative coded size fails before any decoder is made, even when one is already open.
  if (stream.codecpar->width <= 0 || stream.codecpar->height <= 0) {
    Message(llError, "frame size of codec is invalid.");
    return false;
  }
  // The open decoder is reused when it was made for the same stream, which keeps its buffered
  // state.
  if (decoder_ && decoderStream_ == decodeStream_) return true;
  CloseDecoder();
  const AVCodec* codec = lav::avcodec_find_decoder(stream.codecpar->codec_id);
  if (!codec) {
    Message(llError, Format("Unsupported codec (id=%d) for input file stream #%d",
                            static_cast<int>(stream.codecpar->codec_id), decodeStream_));
    return false;
  }
  // Held by a local owner, so a failed open frees it through DecoderFree and nothing half-open
  // reaches decoder_.
  std::unique_ptr<AVCodecContext, DecoderFree> decoder(lav::avcodec_alloc_context3(codec));
  bool opened = decoder && lav::avcodec_parameters_to_context(decoder.get(), stream.codecpar) >= 0;
  if (opened) {
    // Lets the decoder read packet stamps in the stream's time base.
    decoder->pkt_timebase = stream.time_base;
    std::lock_guard<std::mutex> codecLock(CodecLock());
    // Opening runs under the codec lock, which is shared with the base's stream-info search and
    // with DecoderFree.
    opened = lav::avcodec_open2(decoder.get(), codec, nullptr) >= 0;
  }
  if (!opened) {
    Message(llError, Format("Error while opening codec for input file stream #%d", decodeStream_));
    return false;
  }
  // Packet and frame are allocated once and kept across decoders and across Close.
  if (!packet_) packet_.reset(lav::av_packet_alloc());
  if (!frame_) frame_.reset(lav::av_frame_alloc());
  if (!packet_ || !frame_) {
    Message(llError, "memory allocation error occurred");
    return false;
  }
  decoder_ = std::move(decoder);
  decoderStream_ = decodeStream_;
  draining_ = false;
  return true;
}

bool TAVProbe::ReceivePicture() {
  AVFormatContext* context = FormatContext();
  for (;;) {
    // A picture the decoder already holds is returned before any new packet is read.
    const int received = lav::avcodec_receive_frame(decoder_.get(), frame_.get());
    if (received == 0) return true;
    // Once the decoder is draining, any answer other than a picture means the end.
    if (received == AVERROR_EOF || draining_) return false;
    // Anything but "needs input" is a damaged picture: go on with the next packets.
    if (lav::av_read_frame(context, packet_.get()) < 0) {
      // End of file, a read error or an interrupt: take the pictures the decoder still holds.
      lav::avcodec_send_packet(decoder_.get(), nullptr);
      draining_ = true;
      continue;
    }
    // Packets of other streams are only released.
    if (packet_->stream_index == decodeStream_) {
      // The stamps of the last packet sent are kept as fallbacks for StorePicture.
      packetDTS_ = packet_->dts;
      packetPTS_ = packet_->pts;
      packetStream_ = packet_->stream_index;
      // A damaged packet is dropped; the decoder picks up again at the next key frame.
      lav::avcodec_send_packet(decoder_.get(), packet_.get());
    }
    // The decoder keeps its own reference to what it was sent, so the packet can be reused.
    lav::av_packet_unref(packet_.get());
  }
}

bool TAVProbe::StorePicture(std::int64_t position) {
  const AVFrame& frame = *frame_;
  const auto format = static_cast<AVPixelFormat>(frame.format);
  // The picture's size with rows aligned to 32 bytes, e.g. 3110400 for a 1920x1080 4:2:0 picture;
  // negative for a bad format or size.
  const int size = lav::av_image_get_buffer_size(format, frame.width, frame.height, 32);
  if (size < 0) {
    Message(llError, "frame size of codec is invalid.");
    return false;
  }
  // The buffer only grows: size plus slack (3110464 in the example) replaces a smaller buffer. A
  // failed allocation leaves the size at 0, so the next call tries again.
  if (size + kPictureSlack > pictureBufferSize_) {
    pictureBuffer_.reset(
        static_cast<std::uint8_t*>(lav::av_malloc(static_cast<std::size_t>(size) + kPictureSlack)));
    pictureBufferSize_ = pictureBuffer_ ? size + kPictureSlack : 0;
    if (!pictureBuffer_) {
      Message(llError, "memory allocation error occurred");
      return false;
    }
  }
  // Points picture_ and pictureLines_ into the buffer with the same 32-byte layout used to size
  // it, then copies the frame's planes in.
  lav::av_image_fill_arrays(picture_, pictureLines_, pictureBuffer_.get(), format, frame.width, frame.height,
                            32);
  lav::av_image_copy(picture_, pictureLines_, const_cast<const std::uint8_t**>(frame.data), frame.linesize,
                     format, frame.width, frame.height);
  framePixelFormat_ = frame.format;
  frameWidth_ = frame.width;
  frameHeight_ = frame.height;
  frameColorRange_ = frame.color_range;
  keyFrame_ = frame.key_frame == 1;
  // Picture types outside 0 to 7 are stored as 0.
  pictureType_ =
      frame.pict_type >= 0 && frame.pict_type <= 7 ? static_cast<std::uint8_t>(frame.pict_type) : 0;

  // The library's estimate of the picture's own time; the completing packet's decoding
  // stamp is late by the decoder's delay.
  std::int64_t stamp = frame.best_effort_timestamp;
  if (stamp == AV_NOPTS_VALUE) stamp = frame.pts;
  if (stamp == AV_NOPTS_VALUE) stamp = packetDTS_;
  if (stamp == AV_NOPTS_VALUE) stamp = packetPTS_;
  // The previous known stamp is kept; an unknown stamp does not overwrite it.
  if (framePTS_ != AV_NOPTS_VALUE) prevFramePTS_ = framePTS_;
  if (stamp == AV_NOPTS_VALUE) {
    framePTS_ = AV_NOPTS_VALUE;
  } else {
    const AVStream& stream = *FormatContext()->streams[decodeStream_];
    // Stamps count from the stream start: 183600 with a start of 3600 at 1/90000 gives 180000
    // ticks, which is 2,000,000 µs.
    if (stream.start_time != AV_NOPTS_VALUE) stamp -= stream.start_time;
    framePTS_ = lav::av_rescale_q(stamp, stream.time_base, kMicroseconds);
    lav::av_log(nullptr, AV_LOG_DEBUG, "decode PTS: %0.3f\n", framePTS_ / 1000000.0);
  }
  Message(llDebug, Format("pkt.st_idx=%d, dts=%lld, pts=%lld, flags=%d, pict_type=%d", packetStream_,
                          static_cast<long long>(packetDTS_), static_cast<long long>(packetPTS_), frame.flags,
                          static_cast<int>(frame.pict_type)));
  if (framePosition_ != -1) prevFramePosition_ = framePosition_;
  // position is the I/O byte offset read before decoding began, not the picture's own offset.
  framePosition_ = position;
  pictureReady_ = true;
  // The frame is released so the next receive can fill it; the copy in the buffer stays.
  lav::av_frame_unref(frame_.get());
  return true;
}

bool TAVProbe::DecodeNextFrame(int index) {
  if (SelectVideoStream(index) < 0) return false;
  // A still image has one picture.
  if (pictureReady_ && IsImageSequence()) return true;
  // endOfStream_ is cleared only by Seek and Close.
  if (endOfStream_) {
    Message(llInfo, "stream eof reached.");
    return false;
  }
  if (!OpenDecoder()) return false;
  // The byte position before the packets for this picture are read.
  const std::int64_t position = IOPosition();
  // Decoding may read several packets, and all of them share one deadline.
  StartBlockingCall();
  // A failed store returns false without marking the end.
  if (ReceivePicture()) return StorePicture(position);
  Message(llInfo, "stream eof reached.");
  endOfStream_ = true;
  return false;
}

bool TAVProbe::GetBitmap(TBitmap& bitmap) {
  if (!pictureReady_) {
    Message(llError, "picture not ready, please decode first");
    return false;
  }
  if (bitmapConverter_.PictureToBitmap(picture_, pictureLines_, framePixelFormat_, frameWidth_,
                                       frameHeight_)) {
    // Upright, as the stream's facts describe it.
    const int rotation = decodeStream_ >= 0 ? DisplayRotation(*FormatContext()->streams[decodeStream_]) : 0;
    bitmap = TurnedBitmap(bitmapConverter_.Bitmap(), rotation);
    return true;
  }
  // On failure the caller's bitmap is only resized to the stored frame size.
  bitmap.SetSize(frameWidth_, frameHeight_);
  lav::av_log(nullptr, AV_LOG_ERROR, "convert picture to bitmap failed\n");
  return false;
}

}  // namespace vm
