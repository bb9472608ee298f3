// The position bar's keys, as the preview and the clip window use them.
#include "service/seek_bar_control.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kSecond = 1'000'000;

// The keys' steps from a position of 30 s in a file of 90 s, and at both ends.
TEST(SeekBarControl, KeysStepAndStayInsideTheFile) {
  const struct {
    int key;
    std::int64_t from, to;
  } cases[] = {
      {Qt::Key_Left, 30 * kSecond, 25 * kSecond},
      {Qt::Key_Right, 30 * kSecond, 35 * kSecond},
      {Qt::Key_PageUp, 90 * kSecond, 30 * kSecond},
      {Qt::Key_PageDown, 20 * kSecond, 80 * kSecond},
      {Qt::Key_Home, 30 * kSecond, 0},
      {Qt::Key_End, 30 * kSecond, 90 * kSecond},
      {Qt::Key_Left, 3 * kSecond, 0},
      {Qt::Key_Right, 88 * kSecond, 90 * kSecond},
      {Qt::Key_PageUp, 59 * kSecond, 0},
      {Qt::Key_PageDown, 31 * kSecond, 90 * kSecond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::int64_t target = -1;
    ASSERT_TRUE(vm::TSeekBarControl::KeyTarget(c.key, c.from, 90 * kSecond, target));
    EXPECT_EQ(target, c.to);
  }
  std::int64_t target = -1;
  EXPECT_FALSE(vm::TSeekBarControl::KeyTarget(Qt::Key_Up, 30 * kSecond, 90 * kSecond, target));
}

}  // namespace
