#include "platform/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace vm {

namespace {
// The message: the sender's path, one percent-encoded file a line, then an empty line.
// Even many files stay far below this; anything longer is not one of ours.
constexpr qint64 kMaxMessage = 4 * 1024 * 1024;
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

bool TSingleInstance::NotifyFirst(const QStringList& files) const {
  QLocalSocket socket;
  socket.connectToServer(SocketName());
  if (!socket.waitForConnected(kConnectWaitMs)) return false;
  QByteArray message = ownPath_.toUtf8() + '\n';
  for (const QString& file : files)
    if (!file.isEmpty()) message += QUrl::toPercentEncoding(file) + '\n';
  socket.write(message + '\n');
  const bool sent = socket.waitForBytesWritten(kConnectWaitMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectWaitMs);
  return sent;
}

void TSingleInstance::AcceptClients() {
  while (QLocalSocket* client = server_.nextPendingConnection()) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] { ReadClient(client); });
  }
}

void TSingleInstance::ReadClient(QLocalSocket* client) {
  const QByteArray data = client->peek(client->bytesAvailable());
  const qsizetype end = data.indexOf("\n\n");
  if (end < 0) {
    if (data.size() > kMaxMessage) client->abort();
    return;
  }
  client->read(end + 2);
  client->disconnectFromServer();
  const QList<QByteArray> lines = data.left(end).split('\n');
  const QString path = QString::fromUtf8(lines.front()).trimmed();
  QStringList files;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString file = QUrl::fromPercentEncoding(lines[i]);
    if (!file.isEmpty()) files << file;
  }
  // Another installation's copy only ends; it has no window of ours to raise.
  if (SameProgram(path, ownPath_)) {
    emit RaiseRequested();
    if (!files.isEmpty()) emit FilesHanded(files);
  }
  emit ClientHandled(path);
}

}  // namespace vm
