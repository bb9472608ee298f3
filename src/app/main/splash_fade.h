#pragma once
// The splash's fade: rises by 15 every 30 ms tick, holds on the 2 s timer, falls by 10.
// Plain logic; the splash window runs its two timers as this says.
namespace vm {

class TSplashFade {
 public:
  static constexpr int kFadeIntervalMs = 30;
  static constexpr int kHoldIntervalMs = 2000;
  static constexpr int kRiseStep = 15;
  static constexpr int kFallStep = 10;

  void Show();        // FormShow
  void Timer1Tick();  // the 30 ms fade timer
  void Timer2Tick();  // the 2 s hold timer
  void Click();       // a mouse press or release on the picture

  int Alpha() const { return alpha_; }
  int Level() const { return level_; }
  bool FadingOut() const { return fadingOut_; }
  bool Timer1Running() const { return timer1_; }
  bool Timer2Running() const { return timer2_; }
  bool Closed() const { return closed_; }

 private:
  int level_ = 0;
  int alpha_ = 0;
  bool fadingOut_ = false;
  bool timer1_ = false;
  bool timer2_ = false;
  bool closed_ = false;
};

}  // namespace vm
