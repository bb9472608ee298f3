/*
 * Serves canned HTTPS responses on the loopback address for the update tests. TrustTestCertificate
 * makes a self-signed certificate and key with openssl once per process and adds the certificate
 * to Qt's default trusted CAs, so clients in the process accept this server. The server
 * constructor loads the same pair and listens on a free port. Each accepted socket goes to Serve,
 * which gathers bytes until the headers end, records the path, looks it up among the routes stored
 * by Set or Redirect and writes one response, or a 404 when the path is unknown.
 */
#include "test_server.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include "support/test_paths.h"

namespace vmtest {

bool TrustTestCertificate(QString* certFile, QString* keyFile) {
  // Static locals hold one folder and one attempt per process; later calls reuse the stored
  // outcome.
  static const std::string dir = ScratchDir("update-tls");
  static const bool made = [] {
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        dir + "key.pem' -out '" + dir + "cert.pem' 2>&1";
    if (Run(cmd) != 0) return false;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(QString::fromStdString(dir + "cert.pem"));
    if (certs.isEmpty()) return false;
    conf.addCaCertificates(certs);
    // Only QSslConfiguration objects taken from the default after this point carry the added CA,
    // and the server's configuration below is one of them.
    QSslConfiguration::setDefaultConfiguration(conf);
    return true;
  }();
  *certFile = QString::fromStdString(dir + "cert.pem");
  *keyFile = QString::fromStdString(dir + "key.pem");
  // The paths are filled in even when the result is false.
  return made;
}

TestHttpsServer::TestHttpsServer() {
  QString certFile, keyFile;
  // On failure the server never listens, so Listening() reports false and the tests stop at their
  // assertion.
  if (!TrustTestCertificate(&certFile, &keyFile)) return;
  QFile key(keyFile);
  if (!key.open(QIODevice::ReadOnly)) return;
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.setLocalCertificate(QSslCertificate::fromPath(certFile).value(0));
  conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
  // The server asks no certificate of its clients.
  conf.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_.setSslConfiguration(conf);
  // QSslServer offers a connection once its TLS handshake is done. The loop drains every
  // connection waiting.
  connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
    while (QTcpSocket* s = server_.nextPendingConnection()) Serve(static_cast<QSslSocket*>(s));
  });
  // Port 0 lets the system choose a free port, which Base() reads back.
  server_.listen(QHostAddress::LocalHost, 0);
}

TestHttpsServer::~TestHttpsServer() = default;

std::string TestHttpsServer::Base() const {
  return "https://127.0.0.1:" + std::to_string(server_.serverPort());
}

void TestHttpsServer::Redirect(const QString& path, const std::string& to) {
  TestResponse r;
  r.status = 302;
  r.headers.append({"Location", QByteArray::fromStdString(to)});
  Set(path, r);
}

void TestHttpsServer::Serve(QSslSocket* socket) {
  // Parenting to the server ties the socket's lifetime to it if the socket is still open when the
  // server is destroyed.
  socket->setParent(this);
  // The buffer is shared with the lambda across readyRead calls, because a request can arrive in
  // several pieces.
  auto request = std::make_shared<QByteArray>();
  connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
    *request += socket->readAll();
    // Waits for the blank line that ends the headers; any body is never read.
    if (!request->contains("\r\n\r\n")) return;
    // The request line has the form "GET /path HTTP/1.1", so the second word is the path, query
    // string included.
    const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
    // Clearing the buffer lets a further request on the same socket start from nothing.
    request->clear();
    const QString path = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
    Requests.append(path);
    if (OnRequest) OnRequest(path);
    TestResponse r;
    if (routes_.contains(path)) {
      r = routes_.value(path);
    } else {
      r.status = 404;
      r.body = "not here";
    }
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(r.status) + (r.status == 200 ? " OK" : " Other") + "\r\n";
    for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
    if (r.sendLength)
      head +=
          "Content-Length: " + QByteArray::number(r.announced >= 0 ? r.announced : r.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + r.body);
    // keepOpen leaves the socket open after the body, which is how a stalled server is simulated.
    if (!r.keepOpen) socket->disconnectFromHost();
  });
  connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

}  // namespace vmtest
