/*
 * Checks that SIGTERM and SIGINT come out as the Requested signal carrying the signal number,
 * delivered once the event loop runs, with the process still alive. Only one instance installs its
 * handlers at a time, and when it is destroyed the previous SIGTERM handler is back.
 */
#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <csignal>

#include "platform_test_app.h"

namespace {

// Passing a null new action only reads the current handler and changes nothing.
sighandler_t HandlerOf(int signal) {
  struct sigaction now = {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

// A signal arrives as a Qt signal on the main thread; the process lives on.
TEST(TerminationSignals, SignalBecomesARequestOnTheMainThread) {
  vmtest::CoreApp();
  const sighandler_t before = HandlerOf(SIGTERM);
  {
    vm::TTerminationSignals installed;
    ASSERT_TRUE(installed.Installed());
    vm::TTerminationSignals second;  // one at a time
    // A second instance built while the first is alive installs nothing.
    EXPECT_FALSE(second.Installed());
    for (int number : {SIGTERM, SIGINT}) {
      int got = 0;
      QMetaObject::Connection c =
          QObject::connect(&installed, &vm::TTerminationSignals::Requested, [&](int n) { got = n; });
      // The number arrives only once events are processed, so the loop below waits for it.
      ASSERT_EQ(::raise(number), 0);
      QDeadlineTimer deadline(10000);
      while (got == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      EXPECT_EQ(got, number);
      QObject::disconnect(c);
    }
  }
  EXPECT_EQ(HandlerOf(SIGTERM), before) << "the earlier handler is back";
}

}  // namespace
