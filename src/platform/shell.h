#pragma once
// Opening folders, documents, web links and mail links with the desktop's programs.
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

namespace vm {

class TShell {
 public:
  virtual ~TShell() = default;
  // A local path, an http(s)/ftp address or a mailto: link. False when nothing opened it.
  virtual bool Open(const std::string& target) = 0;
};

class TNullShell : public TShell {
 public:
  bool Open(const std::string&) override { return false; }
};

// Hands the target to the desktop (QDesktopServices).
class TDesktopShell : public TShell {
 public:
  bool Open(const std::string& target) override;
};

// Tells the user when a target could not be opened (a local file or folder that is not
// there, or no program on the desktop to open it) instead of staying silent.
class TTellingShell : public TShell {
 public:
  using TTell = std::function<void(const std::string& text)>;
  TTellingShell(std::shared_ptr<TShell> inner, TTell tell)
      : inner_(std::move(inner)), tell_(std::move(tell)) {}
  bool Open(const std::string& target) override;

 private:
  std::shared_ptr<TShell> inner_;
  TTell tell_;
};

// The message for a target that did not open.
std::string ShellFailureText(const std::string& target, bool missing);

// What the desktop is given for a target: links keep their scheme (in lower case),
// anything else is a local file or folder.
QUrl ShellUrl(const std::string& target);

// The process-wide shell; a null one until the program installs the desktop's.
std::shared_ptr<TShell> Shell();
void SetShell(std::shared_ptr<TShell> shell);

}  // namespace vm
