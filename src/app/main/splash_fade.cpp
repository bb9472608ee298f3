/*
 * State machine for the splash fade, driven by ticks and clicks; its flags tell the window which
 * timers to run.
 */
#include "app/main/splash_fade.h"

namespace vm {

void TSplashFade::Show() {
  timer1_ = true;
  level_ = 0;
  fadingOut_ = false;
}

void TSplashFade::Timer1Tick() {
  if (!timer1_ || closed_) return;
  // The level overshoots to 270 before this clamp, so an untouched splash holds twice.
  if (level_ > 255) {
    level_ = 255;
    timer1_ = false;
    timer2_ = true;
  }
  // Alpha takes the level from before this tick's step.
  alpha_ = level_ & 0xFF;
  level_ += fadingOut_ ? -kFallStep : kRiseStep;
  // Going below zero ends the splash: falling from 255 by 10, the level reaches -5 after 26 ticks.
  if (level_ < 0) {
    timer1_ = false;
    timer2_ = false;
    closed_ = true;
  }
}

void TSplashFade::Timer2Tick() {
  if (!timer2_ || closed_) return;
  fadingOut_ = true;
  timer2_ = false;
  timer1_ = true;
}

void TSplashFade::Click() {
  if (closed_) return;
  // A click during the rise jumps to full opacity and starts the hold, a click during the hold
  // starts the fall, and a click while falling does nothing.
  if (timer1_ && !fadingOut_) {
    level_ = 255;
    timer1_ = false;
    timer2_ = true;
    alpha_ = 255;
  } else if (timer2_) {
    fadingOut_ = true;
    timer2_ = false;
    timer1_ = true;
  }
}

}  // namespace vm
