/*
 * Drives shutdown, restart and sleep blocking through logind's manager object behind a TLogindBus,
 * which can be swapped out. TSystemLogindBus makes each call blocking on the system bus. The sleep
 * block lasts as long as TLogindPower holds the descriptor that Inhibit returned. Power and
 * SetPower keep the process-wide instance, a TNullPower until one is set.
 */
#include "platform/power.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include "platform/platform_slot.h"

namespace vm {

bool TSystemLogindBus::Call(const QString& method, const QVariantList& args, QVariantList* reply) {
  QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                         QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
  // No logind, or no system bus, is reported the same way as a refused call.
  if (!manager.isValid()) return false;
  const QDBusMessage answer = manager.callWithArgumentList(QDBus::Block, method, args);
  // Error replies and timeouts both arrive as non-reply messages, so both count as failure.
  if (answer.type() != QDBusMessage::ReplyMessage) return false;
  if (reply) *reply = answer.arguments();
  return true;
}

TLogindPower::TLogindPower(std::unique_ptr<TLogindBus> bus) : bus_(std::move(bus)) {}

TLogindPower::~TLogindPower() = default;

// interactive = true: when the session may not do it alone, the desktop asks for the password.
bool TLogindPower::PowerOff() {
  return bus_->Call(QStringLiteral("PowerOff"), {QVariant(true)}, nullptr);
}

bool TLogindPower::Reboot() {
  return bus_->Call(QStringLiteral("Reboot"), {QVariant(true)}, nullptr);
}

bool TLogindPower::InhibitSleep(const std::string& why) {
  // A block already held is kept, so repeated calls take only one inhibitor.
  if (inhibitor_.isValid()) return true;
  QVariantList reply;
  const QVariantList args{QStringLiteral("sleep"), QStringLiteral("Vidmoor"), QString::fromStdString(why),
                          QStringLiteral("block")};
  if (!bus_->Call(QStringLiteral("Inhibit"), args, &reply) || reply.isEmpty()) return false;
  const QVariant& first = reply.front();
  if (!first.canConvert<QDBusUnixFileDescriptor>()) return false;
  inhibitor_ = first.value<QDBusUnixFileDescriptor>();
  return inhibitor_.isValid();
}

void TLogindPower::ReleaseSleep() {
  // Replacing the descriptor with an empty one drops our reference, which ends logind's block once
  // it is closed.
  inhibitor_ = QDBusUnixFileDescriptor();
}

namespace {
TPlatformSlot<TPower, TNullPower> powerSlot;
}  // namespace

std::shared_ptr<TPower> Power() {
  return powerSlot.Get();
}

void SetPower(std::shared_ptr<TPower> power) {
  powerSlot.Set(std::move(power));
}

}  // namespace vm
