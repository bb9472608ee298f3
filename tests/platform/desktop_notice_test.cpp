#include "platform/desktop_notice.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <functional>
#include <vector>

#include "platform_test_app.h"
#include "support/test_paths.h"

namespace {

const QString kService = "org.freedesktop.Notifications";
const QString kPath = "/org/freedesktop/Notifications";

// The desktop's notification service: records each Notify and answers with id 42.
class FakeNotifications : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "Notify") return false;
    calls.push_back(message.arguments());
    connection.send(message.createReply(QVariant::fromValue(42u)));
    return true;
  }
  std::vector<QVariantList> calls;
};

// Runs the event loop until `done` or the bus test gives up (a broken bus must not hang).
bool Await(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 20000) return false;
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

TEST(DesktopNotice, WithoutABusNothingIsShownAndNothingFails) {
  vmtest::CoreApp();
  const QDBusConnection none =
      QDBusConnection::connectToBus(QString("unix:path=/nonexistent/vm-bus"), "vm-none");
  vm::TFreedesktopNotice notice(none);
  bool clicked = false;
  EXPECT_FALSE(notice.Show("Vidmoor", "2 files converted.", [&] { clicked = true; }));
  EXPECT_FALSE(clicked);
  QDBusConnection::disconnectFromBus("vm-none");
  // The program's slot holds nothing at all until the desktop's notices are installed.
  EXPECT_FALSE(vm::DesktopNotice()->Show("Vidmoor", "text", {}));
}

class PrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    vmtest::CoreApp();
    const std::string dir = vmtest::ScratchDir("notice-bus");
    address_ = "unix:path=" + dir + "bus";
    std::string pid;
    if (vmtest::Run("dbus-daemon --session --fork --print-pid --address=" + address_, &pid) != 0)
      GTEST_SKIP() << "no dbus-daemon";
    pid_ = std::stoi(pid);
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus("vm-notice-service");
    QDBusConnection::disconnectFromBus("vm-notice-client");
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  std::string address_;
  int pid_ = 0;
};

TEST_F(PrivateBus, OneNoticeWithItsTextAndAClickBringsTheCallback) {
  QDBusConnection service =
      QDBusConnection::connectToBus(QString::fromStdString(address_), "vm-notice-service");
  ASSERT_TRUE(service.isConnected());
  FakeNotifications fake;
  ASSERT_TRUE(service.registerVirtualObject(kPath, &fake));
  ASSERT_TRUE(service.registerService(kService));

  vm::TFreedesktopNotice notice(
      QDBusConnection::connectToBus(QString::fromStdString(address_), "vm-notice-client"));
  int clicks = 0;
  ASSERT_TRUE(notice.Show("Vidmoor: conversion finished", "2 files converted, 1 failed.", [&] { ++clicks; }));
  ASSERT_TRUE(Await([&] { return !fake.calls.empty(); }));
  ASSERT_EQ(fake.calls.size(), 1u);
  const QVariantList& a = fake.calls[0];
  ASSERT_EQ(a.size(), 8);
  EXPECT_EQ(a[0].toString(), "Vidmoor");
  EXPECT_EQ(a[3].toString(), "Vidmoor: conversion finished");
  EXPECT_EQ(a[4].toString(), "2 files converted, 1 failed.");
  EXPECT_TRUE(a[5].toStringList().contains("default"));

  // Another notice's click and another action are not ours; the default action on ours is.
  const auto invoke = [&](uint id, const QString& action) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, "ActionInvoked");
    signal << id << action;
    service.send(signal);
  };
  // The reply with the id must have arrived before the click can be matched.
  ASSERT_TRUE(Await([&] { return notice.Showing() == 1; }));
  invoke(7, "default");
  invoke(42, "other");
  invoke(42, "default");
  ASSERT_TRUE(Await([&] { return clicks > 0; }));
  EXPECT_EQ(clicks, 1);

  // Closed by the desktop: its click is forgotten.
  QDBusMessage closed = QDBusMessage::createSignal(kPath, kService, "NotificationClosed");
  closed << 42u << 2u;
  service.send(closed);
  EXPECT_TRUE(Await([&] { return notice.Showing() == 0; }));
}

}  // namespace
