/*
 * Turns a target string into a URL and hands it to the desktop. TTellingShell wraps another shell
 * and reports each failure through a callback, telling a missing local path apart from one that
 * nothing opened.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>
#include "platform/platform_slot.h"

namespace vm {

QUrl ShellUrl(const std::string& target) {
  const QString text = QString::fromStdString(target).trimmed();
  if (text.isEmpty()) return QUrl();
  // "MAILTO:" and "HTTP://" are links too; a scheme needs two letters so "C:" stays a path.
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
  const QRegularExpressionMatch m = scheme.match(text);
  if (m.hasMatch() && !text.startsWith(QLatin1Char('/'))) {
    const QString name = m.captured(1).toLower();
    if (name == QLatin1String("mailto") || name == QLatin1String("http") || name == QLatin1String("https") ||
        name == QLatin1String("ftp") || name == QLatin1String("file"))
      return QUrl(name + text.mid(m.capturedLength(1)));
  }
  return QUrl::fromLocalFile(text);
}

bool TDesktopShell::Open(const std::string& target) {
  const QUrl url = ShellUrl(target);
  if (!url.isValid() || url.isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

std::string ShellFailureText(const std::string& target, bool missing) {
  return "Can not open \"" + target + "\".\n" +
         (missing ? std::string("It does not exist.")
                  : std::string("No program on this desktop is set up to open it."));
}

bool TTellingShell::Open(const std::string& target) {
  const QUrl url = ShellUrl(target);
  // A missing local file never reaches the inner shell. Without an inner shell the call fails, and
  // without a tell callback the failure is silent.
  const bool missing = url.isLocalFile() && !QFileInfo::exists(url.toLocalFile());
  if (!missing && inner_ && inner_->Open(target)) return true;
  if (tell_) tell_(ShellFailureText(target, missing));
  return false;
}

namespace {
TPlatformSlot<TShell, TNullShell> shellSlot;
}  // namespace

std::shared_ptr<TShell> Shell() {
  return shellSlot.Get();
}

void SetShell(std::shared_ptr<TShell> shell) {
  shellSlot.Set(std::move(shell));
}

}  // namespace vm
