#pragma once
// Files Vidmoor is asked to open (its command line, the desktop's "Open With", a later start
// handing over its files): held until the main window shows and no conversion runs, then
// added to the list.
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace vm {

// The files among the program's arguments (the program's own name first), as absolute paths
// against the folder it was started in.
QStringList CommandLineFiles(const QStringList& arguments, const QString& currentDir);

class TOpenedFiles : public QObject {
  Q_OBJECT
 public:
  using TAdd = std::function<void(const QStringList& files)>;
  using TBusy = std::function<bool()>;
  TOpenedFiles(TAdd add, TBusy busy, QObject* parent = nullptr);

  // Adds now when it can, else holds them.
  void Open(const QStringList& files);
  // The main window is showing: what was held goes in.
  void SetReady();
  const QStringList& Held() const { return held_; }

 private:
  void Flush();

  TAdd add_;
  TBusy busy_;
  QStringList held_;
  bool ready_ = false;
  QTimer retry_;  // while a conversion runs
};

}  // namespace vm
