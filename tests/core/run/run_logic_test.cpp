/*
 * Checks the run window's logic without a window: the texts for times and long captions, the
 * percentages behind the bars and the tray picture, the remaining-time estimate, the steps after a
 * run, and the centred fit of the preview. Times are in microseconds throughout. TRunProgress is
 * driven by Start, then Report and Ended for each task, and read through Follows and Overall,
 * which together decide which task the current bar shows and how far the whole run is.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/run/after_done.h"
#include "core/run/preview_fit.h"
#include "core/run/run_progress.h"
#include "core/run/run_texts.h"

namespace {

TEST(RunTexts, FormatDurationKeepsHoursUnwrapped) {
  EXPECT_EQ(vm::FormatDuration(0), "00:00:00");
  // Microseconds are cut off, not rounded: 1 h 1 min 1.999999 s shows 01:01:01.
  EXPECT_EQ(vm::FormatDuration((3600LL + 61) * 1000000 + 999999), "01:01:01");
  // Hours do not wrap at 24 or at 99.
  EXPECT_EQ(vm::FormatDuration(100LL * 3600 * 1000000), "100:00:00");
}

TEST(RunTexts, ShortenCaptionDropsFoldersFromTheEnd) {
  const std::string prefix = "Current Clip [1/3]: ";
  const std::string caption =
      prefix + "C:\\Users\\Someone\\Documents\\My Videos\\Holiday\\2009\\clip_(new).3gp";
  ASSERT_EQ(caption.size(), 84u);
  const std::string shortened = vm::ShortenCaption(caption);
  // Whole folders nearest the file name give way to .., while the first folders and the file name
  // stay.
  EXPECT_EQ(shortened, prefix + "C:\\Users\\Someone\\..\\clip_(new).3gp");
  EXPECT_EQ(shortened.size(), 54u);
  // Our own paths use '/'.
  EXPECT_EQ(vm::ShortenCaption(prefix + "/home/someone/Videos/Output/Holiday/2009/summer/clip_(new).3gp"),
            prefix + "/home/someone/Videos/../clip_(new).3gp");
}

TEST(RunTexts, ShortenCaptionCutsWhatHasNoFolders) {
  const std::string shortText(63, 'a');
  EXPECT_EQ(vm::ShortenCaption(shortText), shortText);
  const std::string longText = "Current Clip [1/1]: " + std::string(60, 'x') + ".mp4";
  // With no folders to drop, the text is cut to its first 63 characters and .. is added; a text of
  // 63 characters stays whole.
  EXPECT_EQ(vm::ShortenCaption(longText), longText.substr(0, 63) + "..");
  // Folder names made only of separators and dots cannot shrink: the cut still ends it.
  const std::string odd = "/" + std::string(40, '.') + "/" + std::string(40, '.') + "/x";
  EXPECT_EQ(vm::ShortenCaption(odd).size(), 65u);
}

TEST(RunTexts, BarsAndTray) {
  // TaskPercent gives no value without a positive total and never more than 100.
  EXPECT_EQ(vm::TaskPercent(50, 100), 50);
  EXPECT_EQ(vm::TaskPercent(5, -1), std::nullopt);
  EXPECT_EQ(vm::TaskPercent(5, 0), std::nullopt);
  EXPECT_EQ(vm::TaskPercent(120, 100), 100);
  // The arguments are the task's percent, the tasks done and the task count: half of the second of
  // two tasks gives (1 + 0.5) / 2 = 75.
  EXPECT_EQ(vm::OverallPercent(50, 1, 2), 75);
  // The tray picture is in tenths of the overall percentage: 75 gives 7 and 100 gives 10.
  EXPECT_EQ(vm::TrayPicture(vm::OverallPercent(50, 1, 2)), 7);
  EXPECT_EQ(vm::OverallPercent(100, 2, 3), 100);
  EXPECT_EQ(vm::TrayPicture(100), 10);
}

TEST(RunTexts, RemainingTime) {
  const std::int64_t s = 1000000;
  // 10 s for 25% means the other 75% takes 30 s at the same pace.
  EXPECT_EQ(vm::RemainingTime(25, 100, 10 * s, 0), 30 * s);
  EXPECT_LT(vm::RemainingTime(0, 100, 3 * s, 0), 0);
  EXPECT_EQ(vm::RemainingTime(100, 100, 9 * s, 7 * s), 7 * s);  // a full bar keeps the last value
  EXPECT_EQ(vm::RemainingText(-1), "??:??:??");
  EXPECT_EQ(vm::RemainingText(61 * s), "00:01:01");
  // One dot for 1 and three for 3, but none for 4.
  EXPECT_EQ(vm::AnimationDots(1) + "|" + vm::AnimationDots(3) + "|" + vm::AnimationDots(4), ".|...|");
}

TEST(RunLogic, AfterDoneSteps) {
  struct Case {
    int choice;
    bool close, open, timer, reboot, off;
  } cases[] = {{0, false, false, false, false, false}, {1, true, false, true, false, false},
               {2, false, true, false, false, false},  {3, true, true, true, false, false},
               {4, false, false, false, true, false},  {5, false, false, false, false, true},
               {-1, false, false, false, false, false}};
  for (const Case& c : cases) {
    const vm::TAfterDoneSteps s = vm::AfterDoneSteps(c.choice);
    EXPECT_EQ(s.CloseProgress, c.close) << c.choice;
    EXPECT_EQ(s.OpenFolder, c.open) << c.choice;
    EXPECT_EQ(s.StartCloseTimer, c.timer) << c.choice;
    EXPECT_EQ(s.Reboot, c.reboot) << c.choice;
    EXPECT_EQ(s.PowerOff, c.off) << c.choice;
  }
}

TEST(RunLogic, PreviewFitsCentred) {
  struct Case {
    int W, H, w, h;
    vm::TFitRect r;
  } cases[] = {{278, 210, 320, 240, {0, 1, 278, 208}},   // wider: full width, bars above and below
               {278, 210, 100, 200, {86, 0, 106, 210}},  // taller: full height, bars left and right
               {278, 210, 278, 210, {0, 0, 278, 210}}};
  for (const Case& c : cases) {
    const vm::TFitRect r = vm::FitCentred(c.W, c.H, c.w, c.h);
    EXPECT_EQ(r.Left, c.r.Left);
    EXPECT_EQ(r.Top, c.r.Top);
    EXPECT_EQ(r.Width, c.r.Width);
    EXPECT_EQ(r.Height, c.r.Height);
  }
}

TEST(RunProgress, TasksSideBySideShareTheBars) {
  vm::TRunProgress bars;
  // Three tasks, two of them running at once.
  bars.Start(3, 2);
  bars.Report(0, 50);
  // Follows tells whether the current bar shows that task; the first task to report takes it.
  EXPECT_TRUE(bars.Follows(0));
  bars.Report(1, 20);
  EXPECT_FALSE(bars.Follows(1));  // the current bar stays with task 0
  EXPECT_EQ(bars.Overall(), 23);  // (50 + 20 + 0) / 3
  bars.Ended(0);                  // ended, whether converted or failed: counts full
  // After its end task 0 counts as 100: (100 + 20 + 0) / 3 = 40.
  EXPECT_EQ(bars.Overall(), 40);
  // Once task 0 has ended, the bar passes to a task still running.
  EXPECT_TRUE(bars.Follows(1));
  bars.Report(2, 100);
  bars.Ended(1);
  bars.Ended(2);
  EXPECT_EQ(bars.Overall(), 100);

  // One at a time: the classic sum, even when task 1 reports before task 0's end is told.
  bars.Start(2, 1);
  bars.Report(0, 80);
  EXPECT_TRUE(bars.Follows(0));
  bars.Report(1, 50);
  // With one task at a time, a report from the next task takes the bar and counts the one before
  // as ended.
  EXPECT_TRUE(bars.Follows(1));
  EXPECT_EQ(bars.Overall(), vm::OverallPercent(50, 1, 2));
  EXPECT_EQ(bars.Overall(), 75);
  // A preview of the next task before its first report still takes the bar over.
  bars.Start(3, 1);
  // Follows itself moves the bar: asking for task 1 hands it over, and task 0 no longer has it.
  EXPECT_TRUE(bars.Follows(0));
  EXPECT_TRUE(bars.Follows(1));
  EXPECT_FALSE(bars.Follows(0));
}

}  // namespace
