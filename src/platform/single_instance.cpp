#include "platform/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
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
  // Qt hands out the runtime folder only when it is the user's own with mode 0700.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) return runtime;
  return FallbackFolder(QDir::temp().filePath(QStringLiteral("vidmoor-%1").arg(::getuid())),
                        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                            .filePath(QStringLiteral("vidmoor/instance")));
}

QString TSingleInstance::FallbackFolder(const QString& temp, const QString& cache) {
  if (PrivateFolder(temp)) return temp;
  // Someone else's folder under our name would receive our files or keep us from starting.
  qWarning("The folder %s is not private to this user; the single-instance lock uses %s instead.",
           qUtf8Printable(temp), qUtf8Printable(cache));
  QDir().mkpath(QFileInfo(cache).path());
  return PrivateFolder(cache) ? cache : QString();
}

bool TSingleInstance::PrivateFolder(const QString& dir) {
  const QByteArray path = QFile::encodeName(dir);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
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
  if (folder_.isEmpty()) return false;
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

namespace {
// Only this user's programs may hand us files.
bool SameUser(const QLocalSocket& client) {
  ucred peer{};
  socklen_t size = sizeof peer;
  const auto fd = static_cast<int>(client.socketDescriptor());
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}
}  // namespace

void TSingleInstance::AcceptClients() {
  while (QLocalSocket* client = server_.nextPendingConnection()) {
    if (!SameUser(*client)) {
      client->abort();
      client->deleteLater();
      continue;
    }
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
