/*
 * Serves the browser host's Unix socket on the event loop. Listen binds a non-blocking socket with
 * mode 0600, once no other window answers at the path. Accept gives each peer of this user a read
 * notifier and a write notifier. Read gathers whole frames into the link's waiting queue, Work
 * hands them to the handler one at a time, and Send and Flush write the framed answers. Drop
 * closes a link, but a link whose handler is still running is only marked closing, and Work drops
 * it afterwards.
 */
#include "browser_socket_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QPointer>
#include <cerrno>
#include <cstring>
#include <vector>

#include "browser/host_socket.h"

namespace quillet {
namespace {

// Whether a window answers at `path` already.
bool SomebodyListens(const sockaddr_un& address) {
  // A probe connection: success means a live listener. A socket file left behind with no listener
  // refuses the connection, so it counts as free.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool listens = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return listens;
}

}  // namespace

BrowserSocketServer::BrowserSocketServer(QObject* parent) : QObject(parent) {}

BrowserSocketServer::~BrowserSocketServer() { Close(); }

bool BrowserSocketServer::Listen(std::string& why) {
  if (listenFd_ >= 0) return true;
  if (!browser::PrepareHostSocketFolder(why)) return false;
  const std::string path = browser::HostSocketPath();
  sockaddr_un address{};
  // sun_path must hold the path plus its terminating null, hence >=; the memcpy copies size() + 1
  // bytes.
  if (path.size() >= sizeof address.sun_path) {
    why = path + ": the path is too long for a socket";
    return false;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Checked before the unlink, so a running window's socket is never removed from under it.
  if (SomebodyListens(address)) {
    why = "another window listens at " + path;
    return false;
  }
  ::unlink(path.c_str());  // a socket left by a window that ended without closing it
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // chmod right after bind limits the socket file to its owner. Any failing step closes the
  // descriptor and reports errno from that step.
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    why = path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  listenFd_ = fd;
  path_ = path;
  acceptor_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(acceptor_.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
  return true;
}

void BrowserSocketServer::Close() {
  // Busy flags are cleared first so that Drop really erases each link; otherwise a busy link would
  // only be marked closing and stay in the map, and this loop would never end.
  for (auto& [id, link] : links_) link.busy = false;
  while (!links_.empty()) Drop(links_.begin()->first);
  acceptor_.reset();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(path_.c_str());
    listenFd_ = -1;
  }
}

void BrowserSocketServer::Accept() {
  while (true) {
    // Takes every pending connection in one call; on the non-blocking socket, accept4 fails once
    // none are left.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!browser::PeerIsThisUser(fd)) {
      ::close(fd);
      continue;
    }
    const int id = nextLink_++;
    Link& link = links_[id];
    link.fd = fd;
    link.reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(link.reader.get(), &QSocketNotifier::activated, this, [this, id] { Read(id); });
    link.writer = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // Kept off until Flush leaves bytes unsent, because a writable socket would fire it all the
    // time.
    link.writer->setEnabled(false);
    connect(link.writer.get(), &QSocketNotifier::activated, this, [this, id] { Flush(id); });
  }
}

void BrowserSocketServer::Read(int id) {
  auto found = links_.find(id);
  if (found == links_.end()) return;
  char buffer[65536];
  const ssize_t n = ::read(found->second.fd, buffer, sizeof buffer);
  // EAGAIN or EINTR means nothing to read now, and the notifier fires again later. A return of 0
  // (the peer closed) or any other error drops the link.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) return Drop(id);
  Link& link = found->second;
  link.frames.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  std::string body;
  browser::FrameReader::Result result;
  while ((result = link.frames.Next(body)) == browser::FrameReader::Result::kFrame) link.waiting.push_back(body);
  if (result == browser::FrameReader::Result::kTooLarge) return Drop(id);
  Work(id);
}

// Answers the waiting messages in order. The handler may open a question and run the
// event loop meanwhile, where the connection may even end: it is looked up afresh.
void BrowserSocketServer::Work(int id) {
  // A handler running a nested event loop may destroy this server; the guard notices that before
  // `this` is touched again.
  QPointer<BrowserSocketServer> alive(this);
  while (true) {
    auto found = links_.find(id);
    if (found == links_.end() || found->second.busy || found->second.waiting.empty()) return;
    std::string message = std::move(found->second.waiting.front());
    found->second.waiting.pop_front();
    // While busy, a nested Read only queues messages (its Work returns at once), and a Drop only
    // marks the link closing.
    found->second.busy = true;
    const std::string answer = handler_ ? handler_(id, message) : std::string();
    if (!alive) return;
    found = links_.find(id);
    if (found == links_.end()) return;
    found->second.busy = false;
    // The link ended while its handler ran: its answer is discarded and it is dropped now.
    if (found->second.closing) return Drop(id);
    if (!answer.empty()) Send(id, answer);
  }
}

void BrowserSocketServer::Broadcast(const std::string& message) {
  std::vector<int> ids;
  // The ids are copied first because Send can Drop a link, which would erase from the map during
  // iteration.
  for (const auto& [id, link] : links_) ids.push_back(id);
  for (const int id : ids) Send(id, message);
}

void BrowserSocketServer::Send(int id, const std::string& message) {
  auto found = links_.find(id);
  const auto frame = browser::EncodeFrame(message);
  // Nothing is queued for a link that is gone or a message EncodeFrame gives no frame for.
  if (found == links_.end() || !frame) return;
  found->second.outgoing += *frame;
  Flush(id);
}

void BrowserSocketServer::Flush(int id) {
  auto found = links_.find(id);
  if (found == links_.end()) return;
  Link& link = found->second;
  while (!link.outgoing.empty()) {
    // MSG_NOSIGNAL makes a closed peer an error here rather than a SIGPIPE.
    const ssize_t n = ::send(link.fd, link.outgoing.data(), link.outgoing.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      link.outgoing.clear();
      return Drop(id);
    }
    // Partial sends keep the unsent tail; for example, sending 40 of 100 bytes leaves 60 queued.
    link.outgoing.erase(0, static_cast<std::size_t>(n));
  }
  // The writer is on only while bytes remain, so Flush runs again once the socket can take more.
  link.writer->setEnabled(!link.outgoing.empty());
}

void BrowserSocketServer::Drop(int id) {
  auto found = links_.find(id);
  if (found == links_.end()) return;
  // Notifiers are disabled so that no more reads or flushes reach a link that Work will drop after
  // its handler returns.
  if (found->second.busy) {
    found->second.closing = true;
    found->second.reader->setEnabled(false);
    found->second.writer->setEnabled(false);
    return;
  }
  found->second.reader.reset();
  found->second.writer.reset();
  ::close(found->second.fd);
  links_.erase(found);
  // Called after the erase, so the closed handler sees the link already gone.
  if (closed_) closed_(id);
}

}  // namespace quillet
