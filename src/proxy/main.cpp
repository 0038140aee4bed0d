// quillet-proxy: the browsers' native-messaging host. The browser starts it and speaks
// to it on stdin and stdout; it passes each message to the running window over the
// local socket and the window's answers back, checking the framing both ways. While no
// window runs (or the one at the socket is not this user's) it answers every message
// itself with "database not opened", and tries the socket again at the next message.
// With "StartWindow=1" in the settings' section "Browser", the first message that finds
// no window also starts one (the quillet beside this program), once per run.
// It never reads what the messages hold beyond their action, and logs nothing of them.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "browser/browser_session.h"
#include "browser/host_socket.h"
#include "browser/native_frame.h"
#include "settings/module_path.h"
#include "settings/settings.h"

namespace {

using quillet::browser::FrameReader;

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The window's socket, connected, or -1.
int ConnectToWindow() {
  const std::string folder = quillet::browser::HostSocketFolder();
  const std::string path = quillet::browser::HostSocketPath();
  struct stat st {};
  if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path) || ::lstat(folder.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !quillet::browser::PeerIsThisUser(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Starts the window in a session of its own, its output discarded; the browser's
// pipes stay ours.
void StartWindow() {
  if (quillet::CSettings().GetInt("Browser", "StartWindow", 0) != 1) return;
  const std::string program = quillet::CModulePath::GetDirectory() + "quillet";
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&files);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  posix_spawn(&pid, program.c_str(), &files, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGCHLD, SIG_IGN);  // a window it started is nobody's to wait for
  FrameReader fromBrowser;
  FrameReader fromWindow;
  int window = ConnectToWindow();
  char buffer[65536];
  std::string body;
  bool startedWindow = false;

  const auto dropWindow = [&] {
    if (window >= 0) ::close(window);
    window = -1;
    fromWindow = FrameReader();
  };

  while (true) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {window, POLLIN, 0}};
    if (::poll(fds, window >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }

    if (window >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = ::read(window, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        dropWindow();
      } else {
        fromWindow.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        FrameReader::Result result;
        while ((result = fromWindow.Next(body)) == FrameReader::Result::kFrame) {
          if (!WriteAll(STDOUT_FILENO, *quillet::browser::EncodeFrame(body))) return 0;
        }
        if (result == FrameReader::Result::kTooLarge) dropWindow();
      }
    }

    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the browser closed the port
      fromBrowser.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      FrameReader::Result result;
      while ((result = fromBrowser.Next(body)) == FrameReader::Result::kFrame) {
        if (window < 0) window = ConnectToWindow();
        if (window >= 0 && !WriteAll(window, *quillet::browser::EncodeFrame(body))) dropWindow();
        if (window < 0 && !startedWindow) {
          startedWindow = true;
          StartWindow();
        }
        if (window < 0 && !WriteAll(STDOUT_FILENO, *quillet::browser::EncodeFrame(
                                                       quillet::browser::BrowserSession::NoWindowAnswer(body)))) {
          return 0;
        }
      }
      if (result == FrameReader::Result::kTooLarge) return 1;  // the browser's framing is lost
    }
  }
  if (window >= 0) ::close(window);
  return 0;
}
