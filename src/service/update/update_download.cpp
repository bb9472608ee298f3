#include "service/update/update_download.h"

#include <QEventLoop>
#include <QNetworkRequest>
#include <QSaveFile>
#include <memory>

#include "service/update/update_signature.h"
#include "service/update/update_target.h"

namespace vm {

namespace {

// One transfer into the temporary file, with the bytes counted and fed to the signature.
class TFileTransfer {
 public:
  TFileTransfer(QNetworkReply& reply, QSaveFile& file, TUpdateSignature& signature,
                const TDownloadProgress& progress)
      : reply_(reply), file_(file), signature_(signature), progress_(progress) {}

  void Headers() {
    if (started_ || failed_ || noLength_) return;
    const int status = reply_.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status >= 300) return;  // a redirect on its way, or an error to come
    bool ok = false;
    const qint64 length = reply_.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (!ok || length < 0) {
      noLength_ = true;
      reply_.abort();
      return;
    }
    size_ = length;
    started_ = true;
    if (progress_.Started) progress_.Started(size_);
  }

  void Read() {
    if (!started_ || failed_) return;
    const QByteArray block = reply_.readAll();
    if (block.isEmpty()) return;
    received_ += block.size();
    // More than announced is as wrong as less: the file is not the one offered.
    if (received_ > size_ || file_.write(block) != block.size()) {
      Fail();
      return;
    }
    signature_.Add(block.constData(), static_cast<std::size_t>(block.size()));
    if (progress_.Received) progress_.Received(received_);
  }

  void Fail() {
    failed_ = true;
    reply_.abort();
  }

  bool Complete() const { return started_ && !failed_ && received_ == size_; }
  bool NoLength() const { return noLength_; }
  bool Started() const { return started_; }

 private:
  QNetworkReply& reply_;
  QSaveFile& file_;
  TUpdateSignature& signature_;
  const TDownloadProgress& progress_;
  bool started_ = false;
  bool failed_ = false;
  bool noLength_ = false;
  qint64 size_ = 0;
  qint64 received_ = 0;
};

}  // namespace

TDownloadResult DownloadUpdateFile(TUpdateNet& net, const std::string& address, const std::string& programDir,
                                   const std::string& target, const std::string& publicKeyHex,
                                   const TDownloadProgress& progress, TUpdateCancel& cancel) {
  TUpdateSignature signature(publicKeyHex);
  if (!signature.HasKey()) return TDownloadResult::Failed;
  if (!PrepareUpdateTarget(programDir, target)) return TDownloadResult::Failed;
  QSaveFile file(QString::fromStdString(target));
  file.setDirectWriteFallback(false);  // always a temporary file, renamed into place at the end
  if (!file.open(QIODevice::WriteOnly)) return TDownloadResult::Failed;

  std::unique_ptr<QNetworkReply> reply(net.Get(address));
  if (!reply) return TDownloadResult::Failed;
  TFileTransfer transfer(*reply, file, signature, progress);
  QNetworkReply* r = reply.get();
  QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] { transfer.Headers(); });
  QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
    transfer.Headers();
    transfer.Read();
  });
  cancel.SetAbort([r] { r->abort(); });
  QEventLoop loop;
  QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!r->isFinished()) loop.exec();
  cancel.SetAbort({});
  if (cancel.Cancelled()) return TDownloadResult::Cancelled;
  if (r->error() == QNetworkReply::NoError) {
    transfer.Headers();
    transfer.Read();
  }
  if (transfer.NoLength()) return TDownloadResult::NoLength;
  if (!transfer.Started()) {
    // Never got a good answer: a refused redirect is the server's fault, the rest the network's.
    return TUpdateNet::Refused(*r) ? TDownloadResult::Failed : TDownloadResult::NoLength;
  }
  if (r->error() != QNetworkReply::NoError || !transfer.Complete()) return TDownloadResult::Failed;

  const TFetched sig = FetchText(net, address + ".sig", kUpdateSignatureLimit, &cancel);
  if (sig.Status == TFetchStatus::Cancelled || cancel.Cancelled()) return TDownloadResult::Cancelled;
  if (sig.Status != TFetchStatus::Ok || !signature.Verify(sig.Text)) return TDownloadResult::Failed;
  if (!PrepareUpdateTarget(programDir, target)) return TDownloadResult::Failed;
  return file.commit() ? TDownloadResult::Installed : TDownloadResult::Failed;
}

}  // namespace vm
