// The video path's hooks: the custom hook (bitmap out, handler, bitmap back), video-hook
// plug-ins, and the rate-limited preview of the pictures handed to the encoder.
#include "common/text_format.h"
#include "engine/ffmpeg_logger.h"
#include "engine/transcode/custom_ffmpeg.h"

namespace vm {

std::mutex& PreviewFlagLock() {
  static std::mutex lock;
  return lock;
}

void TCustomFFmpeg::SetFlags(std::uint8_t flags) {
  std::lock_guard lock(PreviewFlagLock());
  flags_ = flags;
}

void TCustomFFmpeg::ChangeFlags(std::uint8_t set, std::uint8_t clear) {
  std::lock_guard lock(PreviewFlagLock());
  flags_ = static_cast<std::uint8_t>((flags_ | set) & ~clear);
}

std::uint8_t TCustomFFmpeg::Flags() const {
  std::lock_guard lock(PreviewFlagLock());
  return flags_;
}

AVFrame* TCustomFFmpeg::PreProcess(TInputStream& ist, AVFrame* frame) {
  const std::int64_t pts = ist.framePts;
  ++decodedFrames_;
  TTaskRelays* relays = relays_;
  const bool hook = hookOn_ && relays;
  const bool plugins = !videoHooks_.Empty() && options_.State().VideoHook;
  if (options_.State().DoDeinterlace) {
    if (AVFrame* deinterlaced = deinterlacer_.Apply(frame)) {
      if (!deinterlaceLogged_) LogFmt(llVerbose, "Deinterlacing with %s", deinterlacer_.FilterText());
      deinterlaceLogged_ = true;
      frame = deinterlaced;
    } else {
      LogFmt(llError, "Deinterlacing failed.");
    }
  }
  // After deinterlacing, which works on the stored picture's lines.
  if (ist.turner) {
    frame = ist.turner->Apply(frame);
    if (!frame) Fail("Cannot turn the picture upright");
  }
  if (!hook && !plugins) return frame;
  // The decoder may still refer to its picture, so the hooks work on a copy.
  if (!workPicture_ || workPicture_->width != frame->width || workPicture_->height != frame->height ||
      workPicture_->format != frame->format) {
    workPicture_ = NewFrame();
    if (workPicture_) {
      workPicture_->format = frame->format;
      workPicture_->width = frame->width;
      workPicture_->height = frame->height;
    }
    if (!workPicture_ || lav::av_frame_get_buffer(workPicture_.get(), 0) < 0) {
      workPicture_.reset();
      LogFmt(llError, "hook buf malloc error.");
      return frame;
    }
  }
  AVFrame* work = workPicture_.get();
  if (lav::av_frame_make_writable(work) < 0 || lav::av_frame_copy(work, frame) < 0) {
    LogFmt(llError, "hook buf malloc error.");
    return frame;
  }
  lav::av_frame_copy_props(work, frame);

  if (hook) {
    if (!hookConverter_.FrameToBitmap(*work)) {
      LogFmt(llError, "Cannot initialize the toRGB conversion context");
      hookOn_ = false;
      return work;
    }
    THookInfo info;
    info.TaskIndex = taskIndex_;
    info.Bitmap = &hookConverter_.Bitmap();
    info.FrameNumber = decodedFrames_;
    info.PTS = pts;
    info.Update = true;
    info.StopHook = false;
    try {
      relays->CustomHookRelay(this, info);
    } catch (const std::exception& e) {
      LogFmt(llError, "Error occurs OnCustomHook: %s", e.what());
      info.Update = false;
    } catch (...) {
      LogFmt(llError, "Error occurs OnCustomHook: %s", "unknown error");
      info.Update = false;
    }
    if (info.Update && !hookConverter_.BitmapToFrame(hookConverter_.Bitmap(), *work)) {
      LogFmt(llError, "Cannot initialize the fromRGB conversion context");
      hookOn_ = false;
    }
    if (info.StopHook) {
      hookOn_ = false;
      options_.State().VideoHook = false;
    }
    return work;
  }
  videoHooks_.Process(work, pts);
  return work;
}

void TCustomFFmpeg::PreviewStep(const AVFrame* picture, std::int64_t pts) {
  const std::uint8_t flags = Flags();
  // Preview switched off (by the program or after the user closed the window): the window
  // goes now, between two pictures, never while it is in use.
  if (!(flags & kFlagPreview)) previewer_.reset();
  TTaskRelays* relays = relays_;
  const bool toEvent = (flags & kFlagPreviewBitmap) && previewRelayOn_ && relays;
  const bool toWindow = (flags & kFlagPreview) && previewerFactory_;
  std::uint8_t cleared = 0;
  if ((flags & kFlagPreview) && !previewerFactory_) {
    if (!noPreviewerLogged_) LogFmt(llWarning, "Preview window is not available; use PreviewBitmap");
    noPreviewerLogged_ = true;
    cleared |= kFlagPreview;
  }
  // The two routes are independent: the floating window shows whether or not the bitmap
  // event is on, both at the same rate.
  const bool due = lastPreview_ == INT64_MIN || pts - lastPreview_ >= 100000 || pts < lastPreview_;
  if ((toEvent || toWindow) && due) {
    lastPreview_ = pts;
    if (!previewConverter_.FrameToBitmap(*picture)) {
      LogFmt(llError, "Cannot initialize the toRGB conversion context");
      cleared |= (toEvent ? kFlagPreviewBitmap : 0) | (toWindow ? kFlagPreview : 0);
    } else {
      const TBitmap& bitmap = previewConverter_.Bitmap();
      if (toEvent) relays->PreviewRelay(this, bitmap, decodedFrames_, pts);
      if (toWindow && !ShowInPreviewer(bitmap, pts)) cleared |= kFlagPreview;
    }
  }
  if (cleared) ChangeFlags(0, cleared);
}

bool TCustomFFmpeg::ShowInPreviewer(const TBitmap& bitmap, std::int64_t pts) {
  bool shown = false;
  try {
    if (!previewer_) previewer_ = previewerFactory_();
    shown = previewer_ && previewer_->ShowPicture(bitmap, decodedFrames_, pts);
  } catch (const std::exception& e) {
    LogFmt(llError, "%s", e.what());
  }
  if (!shown) previewer_.reset();
  return shown;
}

int TCustomFFmpeg::AddVideoHook(const std::vector<std::string>& words) {
  return videoHooks_.Add(words);
}

}  // namespace vm
