/*
 * Shows desktop notifications through the freedesktop Notifications D-Bus service and runs a
 * callback when the user clicks one. Show sends Notify asynchronously, and the reply's
 * notification id keys the callback in clicked_. ActionInvoked runs the matching callback for the
 * "default" action, and NotificationClosed drops it. DesktopNotice and SetDesktopNotice read and
 * replace the process-wide instance held in noticeSlot.
 */
#include "platform/desktop_notice.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "platform/platform_slot.h"

namespace vm {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

TPlatformSlot<TDesktopNotice, TNullDesktopNotice> noticeSlot;

}  // namespace

// Without a connected bus, no signals are subscribed and Show returns false.
TFreedesktopNotice::TFreedesktopNotice(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(bus) {
  if (!bus_.isConnected()) return;
  bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
               SLOT(ActionInvoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(NotificationClosed(uint, uint)));
}

bool TFreedesktopNotice::Show(const std::string& title, const std::string& text,
                              std::function<void()> clicked) {
  if (!bus_.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // "default" is the action of a click on the notification itself.
  const QStringList actions{QStringLiteral("default"), QStringLiteral("Show Vidmoor")};
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("vidmoor")}};
  // Notify's arguments in order: application name, id to replace (0 for a new notification), icon,
  // summary, body, action key and label pairs, hints, and timeout, where -1 leaves the timeout to
  // the server.
  call << QStringLiteral("Vidmoor") << 0u << QString() << QString::fromStdString(title)
       << QString::fromStdString(text) << actions << hints << -1;
  // Not waited for: a desktop without the service must not hold the window up.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, clicked = std::move(clicked)](QDBusPendingCallWatcher* w) {
            // The reply carries the new notification's id, and only then is the callback stored
            // under it; a failed call stores nothing.
            const QDBusPendingReply<uint> reply = *w;
            if (!reply.isError() && clicked) clicked_[reply.value()] = clicked;
            w->deleteLater();
          });
  return true;
}

void TFreedesktopNotice::ActionInvoked(uint id, const QString& action) {
  const auto it = clicked_.find(id);
  if (it == clicked_.end() || action != QStringLiteral("default")) return;
  // The callback is copied out before it runs, so it stays valid even if clicked_ changes during
  // the call.
  const std::function<void()> clicked = it->second;
  clicked();
}

void TFreedesktopNotice::NotificationClosed(uint id, uint) {
  // The id's callback is dropped whatever the close reason, so a closed notification never runs
  // it.
  clicked_.erase(id);
}

std::shared_ptr<TDesktopNotice> DesktopNotice() {
  return noticeSlot.Get();
}

void SetDesktopNotice(std::shared_ptr<TDesktopNotice> notice) {
  noticeSlot.Set(std::move(notice));
}

}  // namespace vm
