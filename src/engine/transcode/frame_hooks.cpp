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

std::uint8_t TCustomFFmpeg::Flags() const {
  std::lock_guard lock(PreviewFlagLock());
  return flags_;
}

AVFrame* TCustomFFmpeg::PreProcess(TInputStream& ist, AVFrame* frame) {
  const std::int64_t pts = ist.pts;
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
  std::uint8_t flags = Flags();
  std::uint8_t cleared = 0;
  const bool due = lastPreview_ == INT64_MIN || pts - lastPreview_ >= 100000 || pts < lastPreview_;
  TTaskRelays* relays = relays_;
  if ((flags & kFlagPreviewBitmap) && previewRelayOn_ && relays) {
    if (!due) return;
    lastPreview_ = pts;
    if (previewConverter_.FrameToBitmap(*picture)) {
      relays->PreviewRelay(this, previewConverter_.Bitmap(), decodedFrames_, pts);
    } else {
      LogFmt(llError, "Cannot initialize the toRGB conversion context");
      cleared |= kFlagPreviewBitmap;
    }
  } else if (flags & kFlagPreview) {
    // This engine has no window of its own; a task asked to show one reports that once.
    LogFmt(llWarning, "Preview window is not available; use PreviewBitmap");
    cleared |= kFlagPreview;
  }
  if (cleared) {
    std::lock_guard lock(PreviewFlagLock());
    flags_ &= static_cast<std::uint8_t>(~cleared);
  }
}

int TCustomFFmpeg::AddVideoHook(const std::vector<std::string>& words) {
  return videoHooks_.Add(words);
}

}  // namespace vm
