/*
 * Checks the update schedule: an interval index maps to 1, 7 or 30 days, and CountUpdateDay counts
 * distinct start days in the settings. It reports a check as due once the count for the interval
 * is reached, then starts over from the day it was due.
 */
#include "service/update/update_schedule.h"

#include <gtest/gtest.h>

#include "support/test_paths.h"

namespace {

TEST(UpdateSchedule, IntervalsFollowTheList) {
  EXPECT_EQ(vm::UpdateIntervalDays(0), 1);
  EXPECT_EQ(vm::UpdateIntervalDays(1), 7);
  EXPECT_EQ(vm::UpdateIntervalDays(2), 30);
  // Any index outside the list, below or above, gets the last interval of 30 days.
  EXPECT_EQ(vm::UpdateIntervalDays(-1), 30);
  EXPECT_EQ(vm::UpdateIntervalDays(7), 30);
}

TEST(UpdateSchedule, TheSeventhStartDayOfAWeekIsDueAndCountsOnce) {
  const vm::TSetupIni setup(vmtest::ScratchDir("update-schedule"));
  const char* days[] = {"2026-01-01", "2026-01-02", "2026-01-05", "2026-01-09",
                        "2026-01-10", "2026-01-20", "2026-02-01"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(vm::CountUpdateDay(setup, 1, days[i])) << days[i];
    // Calling twice for the same day leaves the count unchanged, so only distinct days are
    // counted.
    EXPECT_FALSE(vm::CountUpdateDay(setup, 1, days[i])) << "again " << days[i];
    EXPECT_EQ(setup.DateCount(), i + 1);
  }
  // The seventh distinct day is due: the count returns to 0 and that day becomes the stored date.
  // So the same day again is not due, and the next day counts as 1.
  EXPECT_TRUE(vm::CountUpdateDay(setup, 1, days[6]));
  EXPECT_EQ(setup.DateCount(), 0);
  EXPECT_EQ(setup.Date(), days[6]);
  EXPECT_FALSE(vm::CountUpdateDay(setup, 1, days[6]));  // the same day once more
  EXPECT_FALSE(vm::CountUpdateDay(setup, 1, "2026-02-02"));
  EXPECT_EQ(setup.DateCount(), 1);
}

TEST(UpdateSchedule, EveryDayChecksOnEachNewDayOnly) {
  const vm::TSetupIni setup(vmtest::ScratchDir("update-schedule-day"));
  // Fresh settings start with a stored date earlier than any day used here, so the first day given
  // is new.
  EXPECT_EQ(setup.Date(), "2010-02-02");
  // With interval 0, each day that differs from the stored date is due, but only once.
  EXPECT_TRUE(vm::CountUpdateDay(setup, 0, "2026-03-01"));
  EXPECT_FALSE(vm::CountUpdateDay(setup, 0, "2026-03-01"));
  EXPECT_TRUE(vm::CountUpdateDay(setup, 0, "2026-03-02"));
}

TEST(UpdateSchedule, TodayIsWrittenAsYearMonthDay) {
  const std::string today = vm::UpdateToday();
  ASSERT_EQ(today.size(), 10u);
  EXPECT_EQ(today[4], '-');
  EXPECT_EQ(today[7], '-');
}

}  // namespace
