#pragma once
// One running copy per user: a lock file decides who is first, and a local socket
// beside it lets a later copy tell the first one that it was started again, and with
// which files.
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace vm {

// The name the lock file and the socket carry.
inline constexpr char kInstanceName[] = "Quenby_Vidmoor";

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  // ownPath: this program's executable; folder: where the lock and socket live.
  TSingleInstance(const QString& name, const QString& ownPath, const QString& folder = DefaultFolder(),
                  QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when this is the first copy; it then listens for later copies.
  bool Acquire();
  // A later copy: hands the first copy our executable path and the files we were asked to
  // open. True when it was delivered.
  bool NotifyFirst(const QStringList& files = {}) const;

  const QString& OwnPath() const { return ownPath_; }
  QString LockFileName() const;
  QString SocketName() const;

  // The user's runtime folder; without one, a per-user name in the temporary folder when it is
  // private to us, else a folder of our own under the user's cache.
  static QString DefaultFolder();
  // `temp` when it is (or can be made) a private folder of ours, otherwise `cache`, made
  // private; empty when neither can be had.
  static QString FallbackFolder(const QString& temp, const QString& cache);
  // A folder, not a link, owned by this user and writable by nobody else; made with mode 0700
  // when missing.
  static bool PrivateFolder(const QString& dir);
  // The running executable's path (links resolved).
  static QString ExecutablePath();
  // Same program when the paths name the same file.
  static bool SameProgram(const QString& a, const QString& b);

 signals:
  // A later copy of this very executable was started: bring the main window forward.
  void RaiseRequested();
  // The files a later copy of this very executable was started with (never empty).
  void FilesHanded(const QStringList& files);
  // Every later copy's message, whichever program sent it.
  void ClientHandled(const QString& path);

 private:
  void AcceptClients();
  void ReadClient(QLocalSocket* client);

  QString name_;
  QString ownPath_;
  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};

}  // namespace vm
