/*
 * Tests TQtMainThread, which hands a call from a worker thread to the thread that created it and
 * blocks the worker until the call has run. Each case builds the application, starts a worker, and
 * keeps the main thread servicing events until the worker reports it is done. The main thread does
 * this either with a processEvents loop or with PumpUntil. A call made on the main thread itself
 * runs inline.
 */
#include "app/main/qt_main_thread.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <atomic>
#include <thread>

#include "app_test_support.h"

namespace {

TEST(QtMainThread, WorkerCallRunsInTheEventLoopAndTheWorkerWaitsForIt) {
  vmtest::AppForWindows();
  vm::TQtMainThread handover;
  EXPECT_TRUE(handover.IsMainThread());
  const std::thread::id mainId = std::this_thread::get_id();
  std::thread::id ranOn;
  std::atomic<bool> workerDone{false};
  std::atomic<bool> ranBeforeReturn{false};
  std::thread worker([&] {
    EXPECT_FALSE(handover.IsMainThread());
    handover.InvokeAndWait([&] { ranOn = std::this_thread::get_id(); });
    // This is read after InvokeAndWait returns, so it is true only if the call had already run on
    // the main thread by then.
    ranBeforeReturn = ranOn == mainId;
    workerDone = true;
  });
  // The 20 s deadline keeps the loop from spinning forever if the handed-over call never arrives.
  QDeadlineTimer deadline(20000);
  while (!workerDone && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  worker.join();
  EXPECT_TRUE(ranBeforeReturn);
}

TEST(QtMainThread, WaitingMainThreadPumpsHandOvers) {
  vmtest::AppForWindows();
  vm::TQtMainThread handover;
  std::atomic<int> calls{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) handover.InvokeAndWait([&] { ++calls; });
    // A handler that throws must not leave the worker waiting.
    handover.InvokeAndWait([] { throw std::runtime_error("handler failed"); });
    finished = true;
  });
  // PumpUntil runs handed-over calls on this thread until the predicate holds. The throwing fourth
  // call still lets finished become true, so calls stays at 3.
  handover.PumpUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(calls, 3);
}

TEST(QtMainThread, CallFromTheMainThreadRunsAtOnce) {
  vmtest::AppForWindows();
  vm::TQtMainThread handover;
  bool ran = false;
  // On the main thread the call finishes before InvokeAndWait returns, with no event pumping at
  // all.
  handover.InvokeAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
