#pragma once
// Desktop notifications: one short message beside the desktop's other notices; a click on it
// can bring the program's window forward.
#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vm {

class TDesktopNotice {
 public:
  virtual ~TDesktopNotice() = default;
  // Shows one notification; `clicked` runs on the main thread when the user clicks it.
  // False when there is nobody to show it (no session bus); no error is reported.
  virtual bool Show(const std::string& title, const std::string& text, std::function<void()> clicked) = 0;
};

class TNullDesktopNotice : public TDesktopNotice {
 public:
  bool Show(const std::string&, const std::string&, std::function<void()>) override { return false; }
};

// org.freedesktop.Notifications on the session bus. A missing bus or notification service
// shows nothing and says nothing. Main thread only.
class TFreedesktopNotice : public QObject, public TDesktopNotice {
  Q_OBJECT
 public:
  explicit TFreedesktopNotice(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  bool Show(const std::string& title, const std::string& text, std::function<void()> clicked) override;
  // Notices on the desktop that still wait for a click (until the desktop closes them).
  int Showing() const { return static_cast<int>(clicked_.size()); }

 private slots:
  void ActionInvoked(uint id, const QString& action);
  void NotificationClosed(uint id, uint reason);

 private:
  QDBusConnection bus_;
  std::map<uint, std::function<void()>> clicked_;  // by notification id, until it closes
};

// The process-wide notice layer; a null one until the program installs the desktop's.
std::shared_ptr<TDesktopNotice> DesktopNotice();
void SetDesktopNotice(std::shared_ptr<TDesktopNotice> notice);

}  // namespace vm
