#pragma once
// The probe with frame grabbing: seeks in the file, decodes single video pictures and
// hands the current one over as a 24-bit bitmap (crop and effect windows).
#include <cstdint>
#include <memory>

#include "common/bitmap.h"
#include "engine/picture/picture_converter.h"
#include "media/custom_av_probe.h"

namespace vm {

class TAVProbe : public TCustomAVProbe {
 public:
  TAVProbe();
  ~TAVProbe() override;

  void Close() override;

  // timestamp: microseconds from the start of the file, or a byte offset with sfByte.
  bool Seek(TSeekFlags flags, std::int64_t timestamp);
  // index -1: the current decode stream, else the first video stream. Returns the chosen
  // index or -1.
  int SelectVideoStream(int index);
  bool DecodeNextFrame(int index = -1);
  // Black and false when the picture cannot be converted.
  bool GetBitmap(TBitmap& bitmap);

  AVCodecContext* DecoderContext() const { return decoder_.get(); }
  int SeekStream() const { return seekStream_; }
  std::int64_t SeekStreamStart() const { return seekStreamStart_; }
  int DecodeStream() const { return decodeStream_; }
  bool EndOfStream() const { return endOfStream_; }
  int FramePixelFormat() const { return framePixelFormat_; }
  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  bool KeyFrame() const { return keyFrame_; }
  std::uint8_t PictureType() const { return pictureType_; }
  std::int64_t FramePTS() const { return framePTS_; }
  std::int64_t PacketDTS() const { return packetDTS_; }
  std::int64_t PacketPTS() const { return packetPTS_; }
  int PacketStream() const { return packetStream_; }
  std::int64_t PrevFramePTS() const { return prevFramePTS_; }
  std::int64_t FramePosition() const { return framePosition_; }
  std::int64_t PrevFramePosition() const { return prevFramePosition_; }
  bool PictureReady() const { return pictureReady_; }
  // The current picture as decoded (stored, not turned upright), in FramePixelFormat().
  const std::uint8_t* const* PicturePlanes() const { return picture_; }
  const int* PictureLineSizes() const { return pictureLines_; }
  int FrameColorRange() const { return frameColorRange_; }  // AVColorRange

 protected:
  void RecalculateCounts() override;

 private:
  struct DecoderFree {
    void operator()(AVCodecContext* context) const;
  };
  struct PacketFree {
    void operator()(AVPacket* packet) const;
  };
  struct FrameFree {
    void operator()(AVFrame* frame) const;
  };
  struct BufferFree {
    void operator()(std::uint8_t* buffer) const;
  };

  // No context, or an attached one (which belongs to its reader), cannot be moved in.
  bool Seekable();
  bool IsImageSequence() const;
  void ResetPicture();
  bool OpenDecoder();
  void CloseDecoder();
  // Feeds packets of the decode stream until the decoder gives a picture into frame_;
  // false at the end.
  bool ReceivePicture();
  bool StorePicture(std::int64_t position);
  std::int64_t IOPosition() const;

  std::unique_ptr<AVCodecContext, DecoderFree> decoder_;
  int decoderStream_ = -1;  // stream the decoder was opened for
  bool draining_ = false;   // the decoder was told the input ended
  std::unique_ptr<AVPacket, PacketFree> packet_;
  std::unique_ptr<AVFrame, FrameFree> frame_;
  TBitmapConverter bitmapConverter_;

  int seekStream_ = -1;
  std::int64_t seekStreamStart_ = -1;
  int decodeStream_ = -1;
  bool endOfStream_ = false;
  int framePixelFormat_ = -1;
  int frameWidth_ = -1;
  int frameHeight_ = -1;
  bool keyFrame_ = false;
  std::uint8_t pictureType_ = 0;
  std::int64_t framePTS_ = AV_NOPTS_VALUE;
  std::int64_t packetDTS_ = AV_NOPTS_VALUE;
  std::int64_t packetPTS_ = AV_NOPTS_VALUE;
  int packetStream_ = -1;
  std::int64_t prevFramePTS_ = AV_NOPTS_VALUE;
  std::int64_t framePosition_ = -1;
  std::int64_t prevFramePosition_ = -1;
  bool pictureReady_ = false;
  std::uint8_t* picture_[4] = {};
  int pictureLines_[4] = {};
  std::unique_ptr<std::uint8_t, BufferFree> pictureBuffer_;
  int pictureBufferSize_ = 0;  // grown, never shrunk
  int frameColorRange_ = 0;
};

}  // namespace vm
