#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <filesystem>

#include "app_test_support.h"

namespace {

// Two real copies of vidmoor share one runtime folder; the second one ends with 0.
TEST(SecondInstance, SecondStartEndsWithCodeZero) {
  vmtest::AppForWindows();
  const std::string runtimeDir = vmtest::ScratchDir("runtime");
  // Qt takes a runtime folder only when it is the user's alone.
  std::filesystem::permissions(runtimeDir, std::filesystem::perms::owner_all);
  const QString runtime = QString::fromStdString(runtimeDir);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("SDL_AUDIODRIVER", "dummy");
  const QString program = QString::fromStdString(vmtest::ProgramDir() + "vidmoor");
  ASSERT_TRUE(QFileInfo(program).isExecutable());

  QProcess first;
  first.setProcessEnvironment(env);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted());
  // The first copy is up once its socket is there.
  QDeadlineTimer deadline(30000);
  while (!QFileInfo::exists(runtime + "/Quenby_Vidmoor") && !deadline.hasExpired()) QThread::msleep(20);
  ASSERT_TRUE(QFileInfo::exists(runtime + "/Quenby_Vidmoor"));

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running) << "the first copy keeps running";

  first.kill();
  first.waitForFinished(10000);
}

}  // namespace
