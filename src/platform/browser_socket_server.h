#pragma once
// The window's end of the browser host: a listening local socket in the user's
// runtime folder (see core browser/host_socket.h) on which each quillet-proxy that a
// browser starts connects. Peers of another user are closed at once. Messages arrive
// framed as on the browser's side; each is handed to the handler, whose answer goes
// back framed, one message at a time per connection: a message that arrives while the
// handler still works on the last one (a question is open) waits its turn.
//
// Plain sockets and the event loop's socket notifiers: the window never loads the
// network module for this.

#include <QObject>
#include <QSocketNotifier>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "browser/native_frame.h"

namespace quillet {

class BrowserSocketServer : public QObject {
 public:
  // The answer to `message` from connection `link`; empty for none.
  using Handler = std::function<std::string(int link, const std::string& message)>;

  explicit BrowserSocketServer(QObject* parent = nullptr);
  ~BrowserSocketServer() override;

  // Starts listening; false with the reason when the folder is unsafe or another
  // window of this user listens already.
  bool Listen(std::string& why);
  void Close();
  bool IsListening() const { return listenFd_ >= 0; }

  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Called when a connection ends, for what was kept about it.
  void SetClosedHandler(std::function<void(int link)> closed) { closed_ = std::move(closed); }
  // Sends `message` to every connection (the lock and unlock notices).
  void Broadcast(const std::string& message);
  std::size_t ConnectionCount() const { return links_.size(); }

 private:
  struct Link {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
    browser::FrameReader frames;
    std::deque<std::string> waiting;
    std::string outgoing;
    bool busy = false;
    bool closing = false;  // ended while busy: dropped once the handler returns
  };

  void Accept();
  void Read(int link);
  void Work(int link);
  void Send(int link, const std::string& message);
  void Flush(int link);
  void Drop(int link);

  int listenFd_ = -1;
  std::string path_;
  std::unique_ptr<QSocketNotifier> acceptor_;
  std::map<int, Link> links_;
  int nextLink_ = 1;
  Handler handler_;
  std::function<void(int)> closed_;
};

}  // namespace quillet
