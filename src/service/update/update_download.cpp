/*
 * Downloads one described file with a local event loop, feeding each received block both to its
 * place in the staging folder and to a running SHA-256 hash. TFileTransfer accepts the reply once
 * a 2xx status arrives, refusing a compressed body, a missing length or a length other than the
 * described size. After the reply finishes, its flags, the network error, the byte count, the hash
 * and the stage's close together decide a single TDownloadResult. Cancelling goes through
 * TUpdateCancel, which is given an abort of the reply only while the loop may be running.
 */
#include "service/update/update_download.h"

#include <sodium.h>

#include <QEventLoop>
#include <QNetworkRequest>
#include <array>
#include <limits>
#include <memory>

#include "service/update/update_stage.h"

namespace vm {

namespace {

// One transfer into the staged file, with the bytes counted and hashed.
class TFileTransfer {
 public:
  TFileTransfer(QNetworkReply& reply, TUpdateStage& stage, int index, qint64 limit,
                const TDownloadProgress& progress)
      : reply_(reply), stage_(stage), index_(index), limit_(limit), progress_(progress) {
    // The hash state must be initialized before the first block is added.
    crypto_hash_sha256_init(&hash_);
  }

  void Headers() {
    // Headers is called on every metadata change, on every readyRead and once more after
    // finishing; the flags make only the first accepted answer act.
    if (started_ || failed_ || noLength_ || compressed_) return;
    const int status = reply_.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // No flag is set here, so a later answer on the same reply, such as a redirect's target, is
    // checked afresh.
    if (status < 200 || status >= 300) return;  // a redirect on its way, or an error to come
    // Only the plain bytes were asked for; a packed body is not the file that was signed.
    const QByteArray encoding = reply_.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
      compressed_ = true;
      reply_.abort();
      return;
    }
    bool ok = false;
    const qint64 length = reply_.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    // ok is false when there is no Content-Length header at all.
    if (!ok || length < 0) {
      noLength_ = true;
      reply_.abort();
      return;
    }
    started_ = true;
    // started_ is set before Fail, so a wrong announced length (999 for a described 1000) ends as
    // Failed rather than NoLength.
    if (length != limit_) return Fail();  // not the file described
    if (progress_.Started) progress_.Started(limit_);
  }

  void Read() {
    // Until the headers are accepted, readAll is not called and the data stays in the reply.
    if (!started_ || failed_) return;
    const QByteArray block = reply_.readAll();
    if (block.isEmpty()) return;
    received_ += block.size();
    // The size check comes first in the ||, so a block that would pass the described size is
    // neither written nor hashed.
    if (received_ > limit_ ||
        !stage_.Write(index_, block.constData(), static_cast<std::size_t>(block.size())))
      return Fail();
    crypto_hash_sha256_update(&hash_, reinterpret_cast<const unsigned char*>(block.constData()),
                              static_cast<unsigned long long>(block.size()));
    if (progress_.Received) progress_.Received(received_);
  }

  void Fail() {
    failed_ = true;
    reply_.abort();
  }

  // The whole file arrived and its hash is `sha256` (hexadecimal).
  bool Complete(const std::string& sha256) {
    // A short body fails here before the hash is finished: 999 of 1000 bytes returns false.
    if (!started_ || failed_ || received_ != limit_) return false;
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&hash_, digest.data());
    std::array<char, 2 * crypto_hash_sha256_BYTES + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    // sodium_bin2hex writes lowercase digits, as ReadFileCheck requires of the described SHA-256.
    return sha256 == hex.data();
  }
  bool NoLength() const { return noLength_; }
  bool Compressed() const { return compressed_; }
  bool Started() const { return started_; }

 private:
  QNetworkReply& reply_;
  TUpdateStage& stage_;
  int index_;
  qint64 limit_;
  const TDownloadProgress& progress_;
  crypto_hash_sha256_state hash_{};
  bool started_ = false;
  bool failed_ = false;
  bool noLength_ = false;
  bool compressed_ = false;
  qint64 received_ = 0;
};

}  // namespace

TDownloadResult DownloadUpdateFile(TUpdateNet& net, const TUpdateFile& file, TUpdateStage& stage, int index,
                                   const TDownloadProgress& progress, TUpdateCancel& cancel) {
  // A size above qint64's maximum could not be held as the transfer limit, so it fails before any
  // request.
  if (sodium_init() < 0 || file.Size > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
    return TDownloadResult::Failed;
  std::unique_ptr<QNetworkReply> reply(net.Get(file.Address));
  if (!reply) return TDownloadResult::Failed;
  TFileTransfer transfer(*reply, stage, index, static_cast<qint64>(file.Size), progress);
  QNetworkReply* r = reply.get();
  QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] { transfer.Headers(); });
  QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
    transfer.Headers();
    transfer.Read();
  });
  // The abort closure is cleared again after the loop, so cancel never holds a reply that has been
  // freed.
  cancel.SetAbort([r] { r->abort(); });
  QEventLoop loop;
  QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply that is already finished has already emitted finished, so running the loop then would
  // never quit.
  if (!r->isFinished()) loop.exec();
  cancel.SetAbort({});
  if (cancel.Cancelled()) return TDownloadResult::Cancelled;
  // Data left unread when finished fired is taken in here.
  if (r->error() == QNetworkReply::NoError) {
    transfer.Headers();
    transfer.Read();
  }
  // Compressed and NoLength are checked before Started because both abort before the transfer
  // starts.
  if (transfer.Compressed()) return TDownloadResult::Compressed;
  if (transfer.NoLength()) return TDownloadResult::NoLength;
  if (!transfer.Started()) {
    // Never got a good answer: a refused redirect is the server's fault, the rest the network's.
    return TUpdateNet::Refused(*r) ? TDownloadResult::Failed : TDownloadResult::NoLength;
  }
  // Even an error-free, full-length reply is Staged only when its hash matches and the stage
  // closes the file.
  if (r->error() != QNetworkReply::NoError || !transfer.Complete(file.Sha256) || !stage.Close(index))
    return TDownloadResult::Failed;
  return TDownloadResult::Staged;
}

}  // namespace vm
