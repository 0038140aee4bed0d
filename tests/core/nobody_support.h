#pragma once
// Runs a piece of a test as the unprivileged user 65534, the way an ordinary user
// meets folders and files of other users. Needs root; callers skip otherwise.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace quillet::test {

inline constexpr uid_t kNobody = 65534;

// Runs `asRoot` and then, as user and group 65534, `job` in a child process, and
// returns what the job returned ("<child failed>" when it could not run or died).
inline std::string RunAsNobody(const std::function<std::string()>& job, const std::function<void()>& asRoot = {}) {
  int channel[2];
  if (::pipe(channel) != 0) return "<child failed>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    if (asRoot) asRoot();
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
    const std::string result = job();
    for (std::size_t at = 0; at < result.size();) {
      const ssize_t w = ::write(channel[1], result.data() + at, result.size() - at);
      if (w <= 0) ::_exit(254);
      at += static_cast<std::size_t>(w);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string result;
  char buffer[512];
  for (ssize_t r; (r = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (r < 0) break;
    result.append(buffer, static_cast<std::size_t>(r));
  }
  ::close(channel[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "<child failed>";
  }
  return result;
}

}  // namespace quillet::test
