#pragma once
// Shutting the computer down or restarting it, and keeping it awake while converting.
#include <QDBusUnixFileDescriptor>
#include <QString>
#include <QVariantList>
#include <memory>
#include <string>

namespace vm {

class TPower {
 public:
  virtual ~TPower() = default;
  virtual bool PowerOff() = 0;
  virtual bool Reboot() = 0;
  // Blocks system sleep until ReleaseSleep (or the object's end). False when refused.
  virtual bool InhibitSleep(const std::string& why) = 0;
  virtual void ReleaseSleep() = 0;
  virtual bool SleepInhibited() const = 0;
};

// Does nothing: tests and machines without a session manager.
class TNullPower : public TPower {
 public:
  bool PowerOff() override { return false; }
  bool Reboot() override { return false; }
  bool InhibitSleep(const std::string&) override { return false; }
  void ReleaseSleep() override {}
  bool SleepInhibited() const override { return false; }
};

// One method call on logind's manager object; the reply's arguments go to reply.
class TLogindBus {
 public:
  virtual ~TLogindBus() = default;
  virtual bool Call(const QString& method, const QVariantList& args, QVariantList* reply) = 0;
};

// org.freedesktop.login1.Manager on the system bus.
class TSystemLogindBus : public TLogindBus {
 public:
  bool Call(const QString& method, const QVariantList& args, QVariantList* reply) override;
};

class TLogindPower : public TPower {
 public:
  explicit TLogindPower(std::unique_ptr<TLogindBus> bus = std::make_unique<TSystemLogindBus>());
  ~TLogindPower() override;
  bool PowerOff() override;
  bool Reboot() override;
  bool InhibitSleep(const std::string& why) override;
  void ReleaseSleep() override;
  bool SleepInhibited() const override { return inhibitor_.isValid(); }

 private:
  std::unique_ptr<TLogindBus> bus_;
  // logind keeps the sleep block while this descriptor is open.
  QDBusUnixFileDescriptor inhibitor_;
};

// The process-wide power layer; a null one until the program installs logind's.
std::shared_ptr<TPower> Power();
void SetPower(std::shared_ptr<TPower> power);

}  // namespace vm
