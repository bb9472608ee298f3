/*
 * Runs the update's HTTPS requests through one QNetworkAccessManager. Get builds each request and
 * vets every redirect. FetchText waits for one reply in a local QEventLoop while it gathers the
 * body under a size limit, and then reduces the outcome to a single TFetchStatus. TUpdateCancel
 * passes the abort of the running reply to whoever wants to stop it.
 */
#include "service/update/update_net.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>

namespace vm {

namespace {
constexpr char kRefusedProperty[] = "vmRefusedRedirect";
constexpr int kTransferTimeoutMs = 30000;
constexpr int kMaxRedirects = 5;
}  // namespace

bool IsSecureAddress(const QUrl& url) {
  return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}

void TUpdateCancel::Cancel() {
  cancelled_ = true;
  // The flag is set before the abort runs, so FetchText, once woken, reports Cancelled rather than
  // some other failure.
  if (abort_) abort_();
}

TUpdateNet::TUpdateNet() : manager_(std::make_unique<QNetworkAccessManager>()) {
  // This setting is process-wide in Qt; it is not limited to this manager.
  QNetworkProxyFactory::setUseSystemConfiguration(true);
}

TUpdateNet::~TUpdateNet() = default;

QNetworkReply* TUpdateNet::Get(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!IsSecureAddress(url)) return nullptr;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  // Asked for as they are: Qt would otherwise ask for gzip and unpack it unseen.
  request.setRawHeader("Accept-Encoding", "identity");
  // With this policy Qt holds each redirect until redirectAllowed is emitted. The lambda below
  // decides, and the count stays capped at kMaxRedirects.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  request.setTransferTimeout(kTransferTimeoutMs);
  QNetworkReply* reply = manager_->get(request);
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
    if (IsSecureAddress(reply->url().resolved(to))) {
      emit reply->redirectAllowed();
      return;
    }
    // The property marks the abort as a refusal, so Refused can tell it apart from a cancel or a
    // network error, which look alike once aborted.
    reply->setProperty(kRefusedProperty, true);
    reply->abort();
  });
  return reply;
}

bool TUpdateNet::Refused(const QNetworkReply& reply) {
  return reply.property(kRefusedProperty).toBool();
}

TFetched FetchText(TUpdateNet& net, const std::string& address, qint64 limit, TUpdateCancel* cancel) {
  TFetched result;
  // The unique_ptr owns the reply, so it is deleted on every return path.
  std::unique_ptr<QNetworkReply> reply(net.Get(address));
  if (!reply) return result;
  bool tooLarge = false;
  QByteArray data;
  QNetworkReply* r = reply.get();
  const auto cut = [&] {
    tooLarge = true;
    r->abort();
  };
  QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
    const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
    // A declared Content-Length over the limit stops the transfer before any body arrives. For
    // example, a limit of 1024 with a header of 2048 is cut at once.
    if (length.isValid() && length.toLongLong() > limit) cut();
  });
  QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
    if (tooLarge) return;
    data += r->readAll();
    if (data.size() > limit) cut();
  });
  // The abort captures the raw reply. It is cleared again right after the loop, so a later Cancel
  // cannot reach a reply that is about to be deleted.
  if (cancel) cancel->SetAbort([r] { r->abort(); });
  QEventLoop loop;
  QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply that has already finished would never emit finished again, so exec is skipped to avoid
  // waiting forever.
  if (!r->isFinished()) loop.exec();
  if (cancel) cancel->SetAbort({});
  if (!tooLarge && r->error() == QNetworkReply::NoError) data += r->readAll();

  const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Order matters: a cancel outranks a size cut, which outranks a refused redirect. Anything else
  // that is not a 2xx answer without error keeps the default Unreachable.
  if (cancel && cancel->Cancelled()) {
    result.Status = TFetchStatus::Cancelled;
  } else if (tooLarge || data.size() > limit) {
    result.Status = TFetchStatus::TooLarge;
  } else if (TUpdateNet::Refused(*r)) {
    result.Status = TFetchStatus::Refused;
  } else if (r->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
    result.Status = TFetchStatus::Ok;
    result.Text = data.toStdString();
  }
  return result;
}

}  // namespace vm
