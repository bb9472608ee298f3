#pragma once
// What window tests do as a user would: wait with the event loop running, click a button.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "service/glim_button.h"

namespace vmtest {

// Runs the event loop until done (at most a minute: a stuck player fails the test).
inline bool RunUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  int rounds = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done() || ++rounds > 3000) loop.quit();
  });
  poll.start(20);
  if (!done()) loop.exec();
  return done();
}

// A click as the user makes it: only on an enabled button.
inline void Click(vm::TGlimButton* button) {
  ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  emit button->clicked();
}

}  // namespace vmtest
