#include "app/main/opened_files.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace vm {

QStringList CommandLineFiles(const QStringList& arguments, const QString& currentDir) {
  QStringList files;
  const QDir here(currentDir);
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    QString arg = arguments[i];
    if (arg.isEmpty()) continue;
    // Some desktops hand over file: links even for %F.
    if (arg.startsWith(QLatin1String("file:"))) arg = QUrl(arg).toLocalFile();
    if (!arg.isEmpty()) files << QDir::cleanPath(here.absoluteFilePath(arg));
  }
  return files;
}

TOpenedFiles::TOpenedFiles(TAdd add, TBusy busy, QObject* parent)
    : QObject(parent), add_(std::move(add)), busy_(std::move(busy)) {
  retry_.setInterval(1000);
  connect(&retry_, &QTimer::timeout, this, &TOpenedFiles::Flush);
}

void TOpenedFiles::Open(const QStringList& files) {
  held_ << files;
  Flush();
}

void TOpenedFiles::SetReady() {
  ready_ = true;
  Flush();
}

void TOpenedFiles::Flush() {
  if (!ready_ || held_.isEmpty()) {
    retry_.stop();
    return;
  }
  // Entries added under a running conversion would change the list it works through.
  if (busy_ && busy_()) {
    if (!retry_.isActive()) retry_.start();
    return;
  }
  retry_.stop();
  const QStringList files = held_;
  held_.clear();
  add_(files);
}

}  // namespace vm
