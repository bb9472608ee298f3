#pragma once
// SIGTERM, SIGINT and SIGHUP (log-out, kill, Ctrl+C) reach the main thread as a Qt signal, so
// the program ends through its ordinary close. The handler itself only writes one byte to
// a pipe, the one thing that is safe to do inside it.
#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <memory>

namespace vm {

class TTerminationSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; one object at a time in a process.
  explicit TTerminationSignals(QObject* parent = nullptr);
  // Puts the handlers back that were there before.
  ~TTerminationSignals() override;

  bool Installed() const { return installed_; }

 signals:
  void Requested(int signalNumber);

 private:
  void ReadPipe();

  bool installed_ = false;
  int readEnd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[3] = {};
};

}  // namespace vm
