/*
 * Tests single-instance startup. The first copy takes a lock in a given folder and listens. A
 * later copy fails Acquire and uses NotifyFirst to send its program path and any files. The first
 * copy emits ClientHandled for every client. It raises itself only when the sender is the same
 * program file, and emits FilesHanded only for a non-empty list from that same program. Further
 * tests cover release of the lock on destruction, program-path comparison and the choice of a
 * private fallback folder.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <functional>
#include <vector>

#include "platform/platform_test_app.h"
#include "support/test_paths.h"

namespace {

// Runs the event loop until cond holds (or a generous deadline passes).
bool ProcessUntil(const std::function<bool()>& cond) {
  // A ten-second cap makes a lost message fail the test instead of hanging it; each pass handles
  // events for at most 50 ms.
  QDeadlineTimer deadline(10000);
  while (!cond() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // Checked once more so a condition that became true during the last pass still counts.
  return cond();
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::CoreApp();
    folder_ = QString::fromStdString(vmtest::ScratchDir("single-instance"));
  }
  QString folder_;
};

TEST_F(SingleInstanceTest, SecondCopyOfSameProgramRaisesTheFirst) {
  vm::TSingleInstance first(vm::kInstanceName, "/opt/vidmoor/vidmoor", folder_);
  ASSERT_TRUE(first.Acquire());
  int raised = 0;
  QObject::connect(&first, &vm::TSingleInstance::RaiseRequested, [&] { ++raised; });

  vm::TSingleInstance second(vm::kInstanceName, "/opt/vidmoor/vidmoor", folder_);
  EXPECT_FALSE(second.Acquire());
  // NotifyFirst only sends; the raise arrives when the first copy's event loop runs, hence
  // ProcessUntil.
  EXPECT_TRUE(second.NotifyFirst());
  EXPECT_TRUE(ProcessUntil([&] { return raised == 1; }));
}

TEST_F(SingleInstanceTest, CopyFromAnotherFolderDoesNotRaise) {
  vm::TSingleInstance first(vm::kInstanceName, "/opt/vidmoor/vidmoor", folder_);
  ASSERT_TRUE(first.Acquire());
  int raised = 0;
  QStringList handled;
  QObject::connect(&first, &vm::TSingleInstance::RaiseRequested, [&] { ++raised; });
  QObject::connect(&first, &vm::TSingleInstance::ClientHandled,
                   [&](const QString& path) { handled << path; });

  // A different program path: ClientHandled still reports the sender's path, but RaiseRequested
  // stays silent.
  vm::TSingleInstance other(vm::kInstanceName, "/home/user/old/vidmoor", folder_);
  EXPECT_FALSE(other.Acquire());
  EXPECT_TRUE(other.NotifyFirst());
  ASSERT_TRUE(ProcessUntil([&] { return handled.size() == 1; }));
  EXPECT_EQ(handled.at(0), "/home/user/old/vidmoor");
  EXPECT_EQ(raised, 0);
}

// Files a later start was given reach the first copy whole, whatever their names hold;
// another program's files are not taken.
TEST_F(SingleInstanceTest, LaterCopyHandsItsFilesToTheFirst) {
  vm::TSingleInstance first(vm::kInstanceName, "/opt/vidmoor/vidmoor", folder_);
  ASSERT_TRUE(first.Acquire());
  std::vector<QStringList> handed;
  int handledCount = 0;
  QObject::connect(&first, &vm::TSingleInstance::FilesHanded,
                   [&](const QStringList& f) { handed.push_back(f); });
  QObject::connect(&first, &vm::TSingleInstance::ClientHandled, [&] { ++handledCount; });

  // The names hold a space, a percent sign, newlines and non-ASCII letters, to show the list
  // arrives unchanged and is not split on newlines.
  const QStringList files = {"/home/u/My Clip.mp4", "/home/u/100%\nnew\nline.avi",
                             QString::fromUtf8("/m/Ünïcödé 视频.mkv")};
  vm::TSingleInstance second(vm::kInstanceName, "/opt/vidmoor/vidmoor", folder_);
  // The sender never calls Acquire; NotifyFirst works without it.
  EXPECT_TRUE(second.NotifyFirst(files));
  ASSERT_TRUE(ProcessUntil([&] { return handledCount == 1; }));
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], files);

  vm::TSingleInstance plain(vm::kInstanceName, "/opt/vidmoor/vidmoor", folder_);
  EXPECT_TRUE(plain.NotifyFirst());
  vm::TSingleInstance other(vm::kInstanceName, "/elsewhere/vidmoor", folder_);
  EXPECT_TRUE(other.NotifyFirst({"/home/u/b.mp4"}));
  // Both further clients are handled, bringing the count to 3, yet neither one adds to
  // FilesHanded.
  ASSERT_TRUE(ProcessUntil([&] { return handledCount == 3; }));
  EXPECT_EQ(handed.size(), 1u) << "no files, or another program's: nothing handed";
}

TEST_F(SingleInstanceTest, LockIsFreedWhenTheFirstCopyEnds) {
  {
    vm::TSingleInstance first(vm::kInstanceName, "/a/vidmoor", folder_);
    ASSERT_TRUE(first.Acquire());
    vm::TSingleInstance second(vm::kInstanceName, "/a/vidmoor", folder_);
    EXPECT_FALSE(second.Acquire());
  }
  // The first copy was destroyed at the end of the block above, which freed the lock for a new
  // Acquire.
  vm::TSingleInstance later(vm::kInstanceName, "/a/vidmoor", folder_);
  EXPECT_TRUE(later.Acquire());
}

TEST_F(SingleInstanceTest, NoFirstCopyListeningMeansNothingDelivered) {
  vm::TSingleInstance lone(vm::kInstanceName, "/a/vidmoor", folder_);
  // Nobody has acquired the lock, so nobody is listening and delivery fails.
  EXPECT_FALSE(lone.NotifyFirst());
}

TEST(SingleInstancePaths, SameProgramComparesFiles) {
  // Paths are compared after resolving "..", and two empty paths never count as the same program.
  EXPECT_TRUE(vm::TSingleInstance::SameProgram("/opt/x/../x/vidmoor", "/opt/x/vidmoor"));
  EXPECT_FALSE(vm::TSingleInstance::SameProgram("/opt/x/vidmoor", "/opt/y/vidmoor"));
  EXPECT_FALSE(vm::TSingleInstance::SameProgram("", ""));
}

// The fallback folder in the shared temporary folder is used only when it is private to us.
TEST(SingleInstanceFolders, AFallbackFolderNotPrivateToUsIsNotUsed) {
  const std::string base = vmtest::ScratchDir("single-instance-fallback");
  const QString cache = QString::fromStdString(base + "cache/vidmoor/instance");
  // Reads the folder's own permission bits; lstat keeps a symlink from being followed to its
  // target.
  const auto mode = [](const QString& dir) {
    struct stat st {};
    ::lstat(QFile::encodeName(dir).constData(), &st);
    return st.st_mode & 07777;
  };
  const QString fresh = QString::fromStdString(base + "fresh");
  // A folder that does not exist yet is created with mode 0700 and used.
  EXPECT_EQ(vm::TSingleInstance::FallbackFolder(fresh, cache), fresh);
  EXPECT_EQ(mode(fresh), 0700u);

  const std::string open = base + "open";
  ::mkdir(open.c_str(), 0700);
  ::chmod(open.c_str(), 0777);
  const std::string link = base + "link";
  ::symlink(fresh.toStdString().c_str(), link.c_str());
  // A world-writable folder and a symlink, even one pointing to a private folder, are both
  // refused; the cache folder is used instead and created with mode 0700.
  for (const std::string& taken : {open, link}) {
    EXPECT_EQ(vm::TSingleInstance::FallbackFolder(QString::fromStdString(taken), cache), cache) << taken;
    EXPECT_EQ(mode(cache), 0700u);
  }
  // The fallback folder picked above works as a lock folder.
  vm::TSingleInstance first(vm::kInstanceName, "/a/vidmoor", cache);
  EXPECT_TRUE(first.Acquire());
}

TEST(SingleInstanceFolders, AFolderOwnedByAnotherUserIsNotUsed) {
  // Only root can hand a folder to another user with chown, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder for another user";
  const std::string base = vmtest::ScratchDir("single-instance-other");
  const std::string other = base + "vidmoor-0";
  ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
  // Gives the folder to a user and group id other than root's, so it is not ours.
  ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
  const QString cache = QString::fromStdString(base + "cache");
  EXPECT_FALSE(vm::TSingleInstance::PrivateFolder(QString::fromStdString(other)));
  EXPECT_EQ(vm::TSingleInstance::FallbackFolder(QString::fromStdString(other), cache), cache);
}

}  // namespace
