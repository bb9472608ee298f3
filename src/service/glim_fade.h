#pragma once
// What an image button shows, and its cross-fade between the normal and hover frames.
// Plain logic: the button widget feeds it mouse events and timer ticks and draws View().
#include <cstddef>
#include <cstdint>

namespace vm {

enum TGlimFrame : int { gfNormal = 0, gfHover = 1, gfPressed = 2, gfDisabled = 3 };

// Every colour byte a of the normal frame with b of the hover frame becomes
// a + floor(level * (b - a) / 256).
void GlimBlend(const std::uint8_t* normal, const std::uint8_t* hover, std::uint8_t* out, std::size_t count,
               int level);

class TGlimFade {
 public:
  static constexpr int kStep = 10;

  struct TView {
    bool blend = false;    // a blend of the normal and hover frames at level
    int frame = gfNormal;  // otherwise this frame
    int level = 0;
    bool operator==(const TView&) const = default;
  };

  // Mouse enter / leave (the caller skips them while the button is disabled).
  void Enter(bool ani);
  void Leave(bool ani);
  void Press();
  void Release();
  // Back to the normal frame at rest (the button was disabled: the mouse may leave unseen).
  void Reset();
  // One tick of the 10 ms timer; the timer stops when TimerRunning() turns false.
  void Tick();

  const TView& View() const { return view_; }
  bool TimerRunning() const { return timer_; }
  int FadeLevel() const { return level_; }
  bool FadingIn() const { return fadingIn_; }
  bool FadingOut() const { return fadingOut_; }

 private:
  void StopFade();

  int level_ = 0;
  bool fadingIn_ = false;
  bool fadingOut_ = false;
  bool timer_ = false;
  TView view_;
};

}  // namespace vm
