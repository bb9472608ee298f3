/*
 * Tests the logind-backed power layer through a fake bus that records each method name with its
 * arguments and can refuse every call. PowerOff and Reboot each send a single true argument, and
 * refused calls make every operation report failure. A sleep block keeps the descriptor from the
 * Inhibit reply open until ReleaseSleep. The global power slot answers with failure until a real
 * instance is installed.
 */
#include "platform/power.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <vector>

namespace {

struct BusCall {
  QString method;
  QVariantList args;
};

// Stands in for logind: records each call and answers Inhibit with a pipe's read end.
class FakeLogind : public vm::TLogindBus {
 public:
  // With accept false every Call fails; inhibitFd is the descriptor put into the Inhibit reply, -1
  // when not given.
  explicit FakeLogind(std::vector<BusCall>* calls, bool accept, int inhibitFd = -1)
      : calls_(calls), accept_(accept), inhibitFd_(inhibitFd) {}
  bool Call(const QString& method, const QVariantList& args, QVariantList* reply) override {
    calls_->push_back({method, args});
    if (!accept_) return false;
    // Only Inhibit fills the reply; other accepted methods succeed and leave the reply as it was.
    if (method == "Inhibit" && reply) *reply = {QVariant::fromValue(QDBusUnixFileDescriptor(inhibitFd_))};
    return true;
  }

 private:
  std::vector<BusCall>* calls_;
  bool accept_;
  int inhibitFd_;
};

TEST(LogindPower, PowerOffAndRebootAskLogind) {
  std::vector<BusCall> calls;
  vm::TLogindPower power(std::make_unique<FakeLogind>(&calls, true));
  EXPECT_TRUE(power.PowerOff());
  EXPECT_TRUE(power.Reboot());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "PowerOff");
  EXPECT_EQ(calls[1].method, "Reboot");
  for (const BusCall& c : calls) EXPECT_EQ(c.args, QVariantList{true});
}

TEST(LogindPower, RefusedCallsReportFailure) {
  std::vector<BusCall> calls;
  vm::TLogindPower power(std::make_unique<FakeLogind>(&calls, false));
  EXPECT_FALSE(power.PowerOff());
  EXPECT_FALSE(power.Reboot());
  EXPECT_FALSE(power.InhibitSleep("Converting"));
  EXPECT_FALSE(power.SleepInhibited());
}

TEST(LogindPower, SleepBlockIsHeldUntilReleased) {
  // Writing to a pipe with no open read end raises SIGPIPE; ignoring it makes that write return -1
  // instead of ending the test program.
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::vector<BusCall> calls;
  {
    vm::TLogindPower power(std::make_unique<FakeLogind>(&calls, true, fds[0]));
    ASSERT_TRUE(power.InhibitSleep("Converting video"));
    EXPECT_TRUE(power.SleepInhibited());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "Inhibit");
    EXPECT_EQ(calls[0].args, (QVariantList{"sleep", "Vidmoor", "Converting video", "block"}));
    ::close(fds[0]);  // only the power layer's copy keeps the block now

    const char byte = 1;
    // The write succeeds only while some read end is open; the test closed its own, so the open
    // one must be the power layer's copy.
    EXPECT_EQ(::write(fds[1], &byte, 1), 1) << "the block was dropped too early";
    power.ReleaseSleep();
    EXPECT_FALSE(power.SleepInhibited());
    // After ReleaseSleep no read end is left, so the write fails with -1.
    EXPECT_EQ(::write(fds[1], &byte, 1), -1) << "the block outlived ReleaseSleep";
  }
  ::close(fds[1]);
}

TEST(Power, NullUntilInstalledAndInstalledOneIsReached) {
  vm::SetPower(nullptr);
  // With nothing installed, Power() still yields an object to call, and its PowerOff reports
  // failure.
  EXPECT_FALSE(vm::Power()->PowerOff());
  std::vector<BusCall> calls;
  vm::SetPower(std::make_shared<vm::TLogindPower>(std::make_unique<FakeLogind>(&calls, true)));
  EXPECT_TRUE(vm::Power()->Reboot());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "Reboot");
  // Empties the slot again so later tests start with no power installed.
  vm::SetPower(nullptr);
}

}  // namespace
