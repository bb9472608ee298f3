/*
 * Exercises the player's event queue and its display-fitting helpers. The queue tests expect a
 * post to merge into the queue's last event when that event is of the same kind, and a full queue
 * to keep only the nine newest events. The fit tests turn a pixel shape and a picture size into a
 * display ratio, then centre a rectangle of that ratio in an area with even sides.
 */
#include <gtest/gtest.h>

#include "media/player/display_fit.h"
#include "media/player/player_events.h"

namespace {

using vm::TPlayerEvent;
using vm::TPlayerEventQueue;

TEST(PlayerEventQueue, ANewerEventReplacesTheNewestOfItsKind) {
  TPlayerEventQueue queue;
  queue.Post({TPlayerEvent::evState, vm::psPause, 0});
  queue.Post({TPlayerEvent::evState, vm::psResume, 0});
  queue.Post({TPlayerEvent::evState, vm::psPause, 0});
  queue.Post({TPlayerEvent::evPosition, vm::psPlay, 10});
  queue.Post({TPlayerEvent::evPosition, vm::psPlay, 20});
  queue.Post({TPlayerEvent::evState, vm::psEnd, 0});
  // A post replaces the queue's last event only when that event is of the same kind. Pause, Resume
  // and Pause therefore collapse to the final Pause, and position 20 replaces 10. End follows a
  // position, so it stays separate: three events in all.
  TPlayerEvent e = queue.Take();
  EXPECT_EQ(e.Kind, TPlayerEvent::evState);
  EXPECT_EQ(e.State, vm::psPause);
  e = queue.Take();
  EXPECT_EQ(e.Kind, TPlayerEvent::evPosition);
  EXPECT_EQ(e.Position, 20);
  EXPECT_EQ(queue.Take().State, vm::psEnd);
  // An empty queue hands back an evNone event.
  EXPECT_EQ(queue.Take().Kind, TPlayerEvent::evNone);
}

TEST(PlayerEventQueue, AFullRingDropsTheOldest) {
  TPlayerEventQueue queue;
  // Kinds alternate, so no post merges with the one before it. Twelve posts into nine slots lose
  // positions 0 to 2.
  for (int i = 0; i < 12; ++i)
    queue.Post({i % 2 ? TPlayerEvent::evState : TPlayerEvent::evPosition, vm::psPlay, i});
  // Nine are held: the last nine posted.
  for (int i = 3; i < 12; ++i) EXPECT_EQ(queue.Take().Position, i);
  EXPECT_EQ(queue.Take().Kind, TPlayerEvent::evNone);
}

TEST(DisplayFit, PictureOwnShapeFixedRatioAndFill) {
  // 720 x 576 with 16:15 pixels shows at 4:3, centred, even sides.
  double a = vm::DisplayAspect(0, 16.0 / 15, 720, 576, 500, 300);
  // 720 × 16/15 = 768 and 768/576 = 4/3. In 500 × 300 the height binds: 300 × 4/3 = 400 wide, and
  // (500 - 400)/2 = 50 on the left.
  vm::TDisplayRect r = vm::FitDisplayRect(0, 0, 500, 300, a);
  EXPECT_EQ(r.Width, 400);
  EXPECT_EQ(r.Height, 300);
  EXPECT_EQ(r.Left, 50);
  EXPECT_EQ(r.Top, 0);
  // Unknown pixel shape counts as square; a tall area letterboxes with even height.
  a = vm::DisplayAspect(0, 0, 320, 180, 301, 400);
  // 301 / (16/9) ≈ 169.3, and the test expects 168, the even height. The top offset is (400 -
  // 168)/2 = 116.
  r = vm::FitDisplayRect(10, 20, 301, 400, a);
  EXPECT_EQ(r.Width, 301);
  EXPECT_EQ(r.Height, 168);
  EXPECT_EQ(r.Left, 10);
  EXPECT_EQ(r.Top, 20 + 116);
  // Negative: the area's own ratio fills it.
  a = vm::DisplayAspect(-1, 1, 320, 240, 280, 208);
  r = vm::FitDisplayRect(0, 0, 280, 208, a);
  EXPECT_EQ(r.Width, 280);
  EXPECT_EQ(r.Height, 208);
  // A positive first argument is returned as the ratio whatever the picture or area.
  EXPECT_DOUBLE_EQ(vm::DisplayAspect(1.5, 1, 320, 240, 280, 208), 1.5);
}

}  // namespace
