/*
 * Locates and guards the local socket through which the browser host reaches the window. The
 * socket sits in a per-user folder under XDG_RUNTIME_DIR, which PrepareHostSocketFolder creates
 * and checks. PeerIsThisUser checks the user at the other end of each connection.
 */
#include "browser/host_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quillet::browser {

std::string HostSocketFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return {};
  return std::string(runtime) + "/quillet";
}

std::string HostSocketPath() {
  const std::string folder = HostSocketFolder();
  return folder.empty() ? folder : folder + "/browser.sock";
}

bool PrepareHostSocketFolder(std::string& why) {
  const std::string folder = HostSocketFolder();
  if (folder.empty()) {
    why = "XDG_RUNTIME_DIR is not set";
    return false;
  }
  // An existing entry is accepted here and checked below, so a later start reuses the folder it
  // made before.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Uses lstat, so a symbolic link in the folder's place is seen as a link rather than a folder,
  // and is refused.
  if (::lstat(folder.c_str(), &st) != 0) {
    why = folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    why = folder + " is not a folder of this user";
    return false;
  }
  if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    why = folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool PeerIsThisUser(int fd) {
  struct ucred cred {};
  socklen_t length = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return false;
  // The reply must fill the whole ucred; only then is its uid compared with this process's.
  return cred.uid == ::getuid();
}

}  // namespace quillet::browser
