#pragma once
// The update's network side on Qt Network: https only (redirects included), the system's
// proxy, the program's file name as agent. Calls wait in a local event loop, so the
// window stays responsive and its Cancel works.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

namespace vm {

inline constexpr qint64 kUpdateDescriptionLimit = 256 * 1024;
inline constexpr qint64 kUpdateSignatureLimit = 1024;

// An https address with a host.
bool IsSecureAddress(const QUrl& url);

// Cancels a running fetch: set from the window, the fetch aborts its transfer at once.
class TUpdateCancel {
 public:
  void Cancel();
  bool Cancelled() const { return cancelled_; }
  void Reset() { cancelled_ = false; }
  // The running fetch's abort; empty when nothing runs.
  void SetAbort(std::function<void()> abort) { abort_ = std::move(abort); }

 private:
  bool cancelled_ = false;
  std::function<void()> abort_;
};

class TUpdateNet {
 public:
  TUpdateNet();
  ~TUpdateNet();

  // A GET under our rules; nothing when the address is not https. A redirect to anything but
  // https is refused: the reply ends with an error and Refused() says so.
  QNetworkReply* Get(const std::string& address);
  static bool Refused(const QNetworkReply& reply);

 private:
  std::unique_ptr<QNetworkAccessManager> manager_;
};

enum class TFetchStatus { Ok, Unreachable, TooLarge, Refused, Cancelled };

struct TFetched {
  TFetchStatus Status = TFetchStatus::Unreachable;
  std::string Text;
};

// The whole answer at the address, at most `limit` bytes (more is cut off as TooLarge).
TFetched FetchText(TUpdateNet& net, const std::string& address, qint64 limit,
                   TUpdateCancel* cancel = nullptr);

}  // namespace vm
