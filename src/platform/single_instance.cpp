#include "platform/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace vm {

namespace {
// A path is short; anything longer is not one of ours.
constexpr qint64 kMaxMessage = 8192;
constexpr int kConnectWaitMs = 2000;
}  // namespace

TSingleInstance::TSingleInstance(const QString& name, const QString& ownPath, const QString& folder,
                                 QObject* parent)
    : QObject(parent), name_(name), ownPath_(ownPath), folder_(folder) {
  connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::AcceptClients);
}

TSingleInstance::~TSingleInstance() {
  server_.close();
  if (lock_) lock_->unlock();
}

QString TSingleInstance::LockFileName() const {
  return QDir(folder_).filePath(name_ + ".lock");
}

QString TSingleInstance::SocketName() const {
  return QDir(folder_).filePath(name_);
}

QString TSingleInstance::DefaultFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) {
    dir = QDir::temp().filePath(QStringLiteral("vidmoor-%1").arg(::getuid()));
    QDir().mkpath(dir);
  }
  return dir;
}

QString TSingleInstance::ExecutablePath() {
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool TSingleInstance::SameProgram(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QString ca = QFileInfo(a).canonicalFilePath();
  const QString cb = QFileInfo(b).canonicalFilePath();
  if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
  return QDir::cleanPath(a) == QDir::cleanPath(b);
}

bool TSingleInstance::Acquire() {
  if (lock_ && lock_->isLocked()) return true;
  QDir().mkpath(folder_);
  lock_ = std::make_unique<QLockFile>(LockFileName());
  // The lock of a copy that died is taken over (the owner's process is checked).
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  // A socket left by a copy that died would block listen().
  QLocalServer::removeServer(SocketName());
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(SocketName());
  return true;
}

bool TSingleInstance::NotifyFirst() const {
  QLocalSocket socket;
  socket.connectToServer(SocketName());
  if (!socket.waitForConnected(kConnectWaitMs)) return false;
  socket.write(ownPath_.toUtf8() + '\n');
  const bool sent = socket.waitForBytesWritten(kConnectWaitMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectWaitMs);
  return sent;
}

void TSingleInstance::AcceptClients() {
  while (QLocalSocket* client = server_.nextPendingConnection()) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
      if (!client->canReadLine()) {
        if (client->bytesAvailable() > kMaxMessage) client->abort();
        return;
      }
      const QString path = QString::fromUtf8(client->readLine(kMaxMessage)).trimmed();
      client->disconnectFromServer();
      // Another installation's copy only ends; it has no window of ours to raise.
      if (SameProgram(path, ownPath_)) emit RaiseRequested();
      emit ClientHandled(path);
    });
  }
}

}  // namespace vm
