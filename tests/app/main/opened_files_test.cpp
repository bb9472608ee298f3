/*
 * Checks how files opened at start reach the list. Command-line arguments become absolute paths
 * against a given folder. TOpenedFiles holds opened files and hands them over in one batch through
 * its first callback. It does so only after SetReady, and only while its second callback says no
 * conversion is running.
 */
#include "app/main/opened_files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app_test_support.h"

namespace {

TEST(CommandLineFiles, ArgumentsBecomeAbsolutePaths) {
  const QStringList files = vm::CommandLineFiles(
      {"vidmoor", "clip.mp4", "../up/a b.avi", "/abs/x.mkv", "", "file:///m/n%20o.mp4"}, "/home/u/videos");
  EXPECT_EQ(files,
            QStringList({"/home/u/videos/clip.mp4", "/home/u/up/a b.avi", "/abs/x.mkv", "/m/n o.mp4"}));
  EXPECT_TRUE(vm::CommandLineFiles({"vidmoor"}, "/tmp").isEmpty());
}

TEST(OpenedFiles, HeldUntilTheWindowShowsAndNoConversionRuns) {
  vmtest::AppForWindows();
  std::vector<QStringList> added;
  bool converting = false;
  vm::TOpenedFiles opened([&](const QStringList& f) { added.push_back(f); }, [&] { return converting; });
  opened.Open({"/a.mp4"});
  opened.Open({"/b.mp4"});
  EXPECT_TRUE(added.empty()) << "the window is not showing yet";
  opened.SetReady();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], QStringList({"/a.mp4", "/b.mp4"}));

  converting = true;
  opened.Open({"/c.mp4"});
  EXPECT_EQ(added.size(), 1u);
  EXPECT_EQ(opened.Held(), QStringList({"/c.mp4"}));
  converting = false;
  // The held file arrives through the event loop, so events are pumped in 50 ms slices for up to
  // ten seconds.
  QDeadlineTimer deadline(10000);
  while (added.size() < 2 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(added.size(), 2u) << "added once the conversion has ended";
  EXPECT_EQ(added[1], QStringList({"/c.mp4"}));
  EXPECT_TRUE(opened.Held().isEmpty());
}

}  // namespace
