#include "app/main/splash_fade.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What a run shows: every alpha set by the fade timer, with "H" marking each hold.
struct FadeRun {
  std::vector<int> alphas;
  int holds = 0;
};

// Plays the timers as the window would: the fade timer ticks while it runs, the hold
// timer fires once whenever the fade timer has stopped for it.
FadeRun Play(vm::TSplashFade& fade, std::vector<int>* marks = nullptr) {
  FadeRun run;
  for (int guard = 0; !fade.Closed() && guard < 1000; ++guard) {
    if (fade.Timer1Running()) {
      fade.Timer1Tick();
      run.alphas.push_back(fade.Alpha());
    } else if (fade.Timer2Running()) {
      ++run.holds;
      if (marks) marks->push_back(static_cast<int>(run.alphas.size()));
      fade.Timer2Tick();
    } else {
      break;
    }
  }
  return run;
}

std::vector<int> Steps(int from, int to, int step) {
  std::vector<int> v;
  for (int a = from; step > 0 ? a <= to : a >= to; a += step) v.push_back(a);
  return v;
}

TEST(SplashFade, UntouchedSplashRisesHoldsTwiceAndFalls) {
  vm::TSplashFade fade;
  fade.Show();
  EXPECT_TRUE(fade.Timer1Running());
  std::vector<int> marks;
  const FadeRun run = Play(fade, &marks);

  std::vector<int> expected = Steps(0, 255, 15);  // 0, 15, ..., 255
  expected.push_back(255);                        // the overshoot to 270 clamps: first hold
  expected.push_back(255);                        // after the first hold it clamps again: second hold
  const std::vector<int> fall = Steps(245, 5, -10);
  expected.insert(expected.end(), fall.begin(), fall.end());
  EXPECT_EQ(run.alphas, expected);
  EXPECT_EQ(run.holds, 2);
  EXPECT_EQ(marks, (std::vector<int>{19, 20}));
  EXPECT_TRUE(fade.Closed());
  EXPECT_FALSE(fade.Timer1Running());
  EXPECT_FALSE(fade.Timer2Running());
}

TEST(SplashFade, FullClickDuringTheRiseStartsTheFallAtOnce) {
  vm::TSplashFade fade;
  fade.Show();
  for (int i = 0; i < 5; ++i) fade.Timer1Tick();  // alpha 60
  fade.Click();                                   // press: straight to the hold
  EXPECT_EQ(fade.Alpha(), 255);
  EXPECT_TRUE(fade.Timer2Running());
  fade.Click();  // release finds the hold timer running: fall
  EXPECT_TRUE(fade.FadingOut());
  EXPECT_TRUE(fade.Timer1Running());
  EXPECT_FALSE(fade.Timer2Running());
  const FadeRun run = Play(fade);
  std::vector<int> expected = Steps(255, 5, -10);
  EXPECT_EQ(run.alphas, expected);
  EXPECT_EQ(run.holds, 0);
}

TEST(SplashFade, ClickDuringTheHoldFallsAfterOneMoreHold) {
  vm::TSplashFade fade;
  fade.Show();
  while (!fade.Timer2Running()) fade.Timer1Tick();  // first hold reached, level 270
  fade.Click();                                     // press
  fade.Click();                                     // release: the fade timer runs, nothing more
  EXPECT_TRUE(fade.FadingOut());
  std::vector<int> marks;
  const FadeRun run = Play(fade, &marks);
  EXPECT_EQ(run.holds, 1);
  EXPECT_EQ(marks, (std::vector<int>{1}));
  std::vector<int> expected{255};
  const std::vector<int> fall = Steps(245, 5, -10);
  expected.insert(expected.end(), fall.begin(), fall.end());
  EXPECT_EQ(run.alphas, expected);
}

TEST(SplashFade, ClicksDuringTheFallChangeNothing) {
  vm::TSplashFade fade;
  fade.Show();
  fade.Click();
  fade.Click();
  fade.Timer1Tick();
  fade.Timer1Tick();
  const int level = fade.Level();
  fade.Click();
  EXPECT_EQ(fade.Level(), level);
  EXPECT_TRUE(fade.Timer1Running());
}

}  // namespace
