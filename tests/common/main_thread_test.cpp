/*
 * Tests TPlainMainThread. A worker thread's InvokeAndWait call runs on the thread that made the
 * object, while that thread pumps with PumpUntil, and the worker is blocked until the call has
 * finished. A call made from the main thread itself runs at once. A call that throws still lets
 * its worker return and finish.
 */
#include "common/main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vm::TPlainMainThread;

TEST(MainThread, WorkerCallsRunInTheMainThreadAndWorkerWaits) {
  TPlainMainThread main;
  std::atomic<bool> workerDone{false};
  std::thread::id ranOn;
  int value = 0;
  std::thread worker([&] {
    main.InvokeAndWait([&] {
      ranOn = std::this_thread::get_id();
      value = 42;
    });
    EXPECT_EQ(value, 42);  // the call finished before InvokeAndWait returned
    workerDone = true;
    main.Wake();
  });
  main.PumpUntil([&] { return workerDone.load(); });
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(main.IsMainThread());
}

TEST(MainThread, CallFromTheMainThreadRunsAtOnce) {
  TPlainMainThread main;
  bool ran = false;
  main.InvokeAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(MainThread, ThrowingHandlerReleasesItsWorker) {
  TPlainMainThread main;
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    main.InvokeAndWait([] { throw 1; });
    workerDone = true;
  });
  main.PumpUntil([&] { return workerDone.load(); });
  worker.join();
}
