#pragma once
// A small HTTPS server on the loopback address for the update tests. Its certificate is made
// at run time with openssl and trusted for this process only.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace vmtest {

struct TestResponse {
  int status = 200;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  bool sendLength = true;  // a Content-Length header
  qint64 announced = -1;   // the length announced, when it differs from the body's
  bool keepOpen = false;   // the connection stays open after the body (a stalled server)
};

class TestHttpsServer : public QObject {
 public:
  TestHttpsServer();
  ~TestHttpsServer() override;

  bool Listening() const { return server_.isListening(); }
  // "https://127.0.0.1:<port>"
  std::string Base() const;
  void Set(const QString& path, TestResponse response) { routes_[path] = std::move(response); }
  void Redirect(const QString& path, const std::string& to);

  QStringList Requests;  // paths, in arrival order
  // Runs when a request has arrived, before its answer is sent.
  std::function<void(const QString& path)> OnRequest;

 private:
  void Serve(QSslSocket* socket);

  QSslServer server_;
  QMap<QString, TestResponse> routes_;
};

// The loopback https server's certificate joins the trusted ones; false when it cannot be made.
bool TrustTestCertificate(QString* certFile, QString* keyFile);

}  // namespace vmtest
