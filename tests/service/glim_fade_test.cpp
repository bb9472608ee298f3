/*
 * Drives the hover-fade state machine through its public calls and checks the views it shows frame
 * by frame, plus the byte blend it uses. RunFade ticks until the timer stops and records the view
 * after each tick. Each view carries the level from before that tick's step. The tests pin the
 * step of ten, the switch to a plain frame at the end, reversal mid-fade, the instant switch
 * without animation and the blend's rounding.
 */
#include "service/glim_fade.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using View = vm::TGlimFade::TView;

// Ticks until the timer stops, collecting the views shown.
std::vector<View> RunFade(vm::TGlimFade& fade) {
  std::vector<View> shown;
  // The guard caps the run at 100 ticks, so a timer that never stops ends the loop with 100 views
  // instead of hanging the test.
  for (int guard = 0; fade.TimerRunning() && guard < 100; ++guard) {
    fade.Tick();
    shown.push_back(fade.View());
  }
  return shown;
}

TEST(GlimFade, FadeInRisesByTenThenShowsTheHoverFrame) {
  vm::TGlimFade fade;
  fade.Enter(true);
  const std::vector<View> shown = RunFade(fade);
  ASSERT_EQ(shown.size(), 26u) << "levels 0..240 shown, 250 drawn and replaced by the hover frame";
  // View i shows level i*10, the level before that tick's step; view 24 shows 240.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(shown[i], (View{true, vm::gfNormal, i * 10})) << i;
  EXPECT_EQ(shown.back(), (View{false, vm::gfHover, 0}));
  // The final level is 255, not the 250 the last step reached, so a finished fade-in reports full
  // strength.
  EXPECT_EQ(fade.FadeLevel(), 255);
  EXPECT_FALSE(fade.FadingIn());
}

TEST(GlimFade, PressReleaseThenLeaveFadesFromHoverToNormal) {
  vm::TGlimFade fade;
  fade.Enter(true);
  fade.Tick();
  fade.Press();
  // Press stops the fade at once and jumps to the pressed frame without fading.
  EXPECT_FALSE(fade.TimerRunning());
  EXPECT_EQ(fade.View(), (View{false, vm::gfPressed, 0}));
  fade.Release();
  EXPECT_EQ(fade.View(), (View{false, vm::gfHover, 0}));
  fade.Leave(true);
  const std::vector<View> shown = RunFade(fade);
  ASSERT_EQ(shown.size(), 26u);
  // The fade-out starts from 255 and drops by ten per tick: 255, 245, ..., 15.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(shown[i].level, 255 - i * 10) << i;
  // 255 - 24*10 = 15 is the last faded view before the plain normal frame replaces it.
  EXPECT_EQ(shown[24].level, 15);
  EXPECT_EQ(shown.back(), (View{false, vm::gfNormal, 0}));
}

TEST(GlimFade, ReversedFadeContinuesFromTheLevelReached) {
  vm::TGlimFade fade;
  fade.Enter(true);
  for (int i = 0; i < 5; ++i) fade.Tick();  // 0..40 shown, level now 50
  fade.Leave(true);
  fade.Tick();
  // The first tick after Leave still shows 50, the level the fade-in reached, with the normal
  // frame now the one blended. The stored level then steps down to 40.
  EXPECT_EQ(fade.View(), (View{true, vm::gfNormal, 50}));
  EXPECT_EQ(fade.FadeLevel(), 40);
}

TEST(GlimFade, WithoutAniFramesSwitchAtOnce) {
  vm::TGlimFade fade;
  fade.Enter(false);
  EXPECT_FALSE(fade.TimerRunning());
  EXPECT_EQ(fade.View().frame, vm::gfHover);
  fade.Leave(false);
  EXPECT_EQ(fade.View().frame, vm::gfNormal);
}

TEST(GlimBlend, RoundsTowardsMinusInfinity) {
  struct Case {
    int a, b, level, expected;
  };
  // The expected values match floor(a + (b - a) * level / 256). For 255 to 0 at level 10 that is
  // 255 - 9.96, giving 245. For 0 to 255 at 255 it is 254.0, giving 254, so a full level stops one
  // short of b.
  const Case cases[] = {{0, 255, 0, 0},   {0, 255, 255, 254}, {0, 255, 128, 127}, {255, 0, 10, 245},
                        {255, 0, 255, 0}, {100, 90, 10, 99},  {90, 100, 250, 99}, {7, 7, 200, 7}};
  for (const Case& c : cases) {
    const std::uint8_t a = static_cast<std::uint8_t>(c.a), b = static_cast<std::uint8_t>(c.b);
    std::uint8_t out = 0;
    // Blends a single byte, with out as the destination.
    vm::GlimBlend(&a, &b, &out, 1, c.level);
    EXPECT_EQ(out, c.expected) << c.a << " " << c.b << " " << c.level;
  }
}

}  // namespace
