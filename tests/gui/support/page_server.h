/*
 * Each accepted socket collects its bytes in a per-socket buffer until the blank line that ends
 * the headers; only then is the path read from the request line, counted, and either answered or
 * queued while held. Every answer closes the connection, and a socket deletes itself once
 * disconnected, so queued entries are kept as QPointers that become null if the client goes away
 * before Release. Pages may be set or replaced at any time; each answer looks the path up when it
 * is sent.
 */
#pragma once
// A small web server for tests on 127.0.0.1 (a free port): it answers GET requests
// with the pages the test gives it by path, 404 for any other path, and counts the
// requests per path. While held, it keeps requests waiting until Release.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace quillet::testing {

class PageServer : public QObject {
 public:
  PageServer() {
    // Port 0 lets the system choose a free port; Site reads the chosen one back through
    // serverPort.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal can stand for several waiting connections, so all pending ones
      // are taken in a loop.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  QString Site() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  void SetPage(const QString& path, const QByteArray& html) { pages_[path] = html; }
  int Requests(const QString& path) const { return requests_.value(path); }

  void Hold() { held_ = true; }
  void Release() {
    held_ = false;
    // A socket that disconnected while held has been deleted and its QPointer reads null, so it is
    // skipped.
    for (const auto& [socket, path] : waiting_) {
      if (socket) Answer(socket, path);
    }
    waiting_.clear();
  }

 private:
  void OnRequest(QTcpSocket* socket) {
    buffers_[socket] += socket->readAll();
    const QByteArray& request = buffers_[socket];
    // A request split over several reads is answered only once its header block is complete; any
    // body after the headers is never read.
    if (!request.contains("\r\n\r\n")) return;
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    // "GET /a.htm HTTP/1.1" splits into three words and gives the path "/a.htm", query string
    // included; a request line without a space gives an empty path, which is counted and answered
    // 404.
    const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
    buffers_.remove(socket);
    // Counted on arrival, so Requests includes requests that are still held.
    ++requests_[path];
    if (held_) {
      waiting_.append({QPointer<QTcpSocket>(socket), path});
      return;
    }
    Answer(socket, path);
  }

  void Answer(QTcpSocket* socket, const QString& path) {
    const auto page = pages_.constFind(path);
    const QByteArray body = page == pages_.constEnd() ? QByteArray("not found") : *page;
    const QByteArray status = page == pages_.constEnd() ? "404 Not Found" : "200 OK";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // After the write, the disconnect lets the client see the end of the answer, and the
    // disconnected signal connected in the constructor then deletes the socket.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QString, QByteArray> pages_;
  QHash<QString, int> requests_;
  QHash<QTcpSocket*, QByteArray> buffers_;
  QList<std::pair<QPointer<QTcpSocket>, QString>> waiting_;
  bool held_ = false;
};

}  // namespace quillet::testing
