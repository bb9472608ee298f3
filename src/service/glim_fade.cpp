/*
 * Keeps the cross-fade state of an image button. Enter and Leave with animation only set a
 * direction and the timer flag, and each Tick then moves level_ by kStep and shows a blend;
 * without animation they set the hover or normal frame at once. Press, Release and Reset stop any
 * fade.
 */
#include "service/glim_fade.h"

namespace vm {

void GlimBlend(const std::uint8_t* normal, const std::uint8_t* hover, std::uint8_t* out, std::size_t count,
               int level) {
  for (std::size_t i = 0; i < count; ++i) {
    const int a = normal[i];
    // >> on a negative product rounds down, as the blend table does.
    out[i] = static_cast<std::uint8_t>(a + ((level * (hover[i] - a)) >> 8));
  }
}

void TGlimFade::Enter(bool ani) {
  if (ani) {
    fadingIn_ = true;
    fadingOut_ = false;
    timer_ = true;
  } else {
    view_ = {false, gfHover, 0};
  }
}

void TGlimFade::Leave(bool ani) {
  if (ani) {
    fadingOut_ = true;
    fadingIn_ = false;
    timer_ = true;
  } else {
    view_ = {false, gfNormal, 0};
  }
}

void TGlimFade::StopFade() {
  timer_ = false;
  fadingIn_ = false;
  fadingOut_ = false;
}

void TGlimFade::Press() {
  StopFade();
  level_ = 255;
  view_ = {false, gfPressed, 0};
}

void TGlimFade::Reset() {
  StopFade();
  level_ = 0;
  view_ = {false, gfNormal, 0};
}

void TGlimFade::Release() {
  StopFade();
  view_ = {false, gfHover, 0};
}

void TGlimFade::Tick() {
  if (!timer_) return;
  if (fadingIn_) {
    view_ = {true, gfNormal, level_};
    level_ += kStep;
  } else if (fadingOut_) {
    view_ = {true, gfNormal, level_};
    level_ -= kStep;
  }
  // The view shows the level from before the step, so a fade in from 0 shows 0, 10 … 250, then
  // level 260 passes 255, snaps to 255 and the plain hover frame.
  if (level_ < 0 || level_ > 255) {
    if (fadingIn_) {
      level_ = 255;
      view_ = {false, gfHover, 0};
    } else if (fadingOut_) {
      level_ = 0;
      view_ = {false, gfNormal, 0};
    }
    StopFade();
  }
}

}  // namespace vm
