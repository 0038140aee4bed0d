#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "mapping_flags.h"
#include "secure/process_guard.h"
#include "secure/wipe.h"

namespace quillet {
namespace {

using test::VmFlagsAt;

TEST(ProcessGuard, LeavesTheProcessNonDumpableWithoutCoreFiles) {
  // Start from what a shell with core files enabled hands over.
  rlimit generous{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &generous), 0);
  generous.rlim_cur = generous.rlim_max;
  setrlimit(RLIMIT_CORE, &generous);

  EXPECT_TRUE(GuardProcess());

  const ProcessGuardState state = CurrentProcessGuardState();
  EXPECT_FALSE(state.dumpable);
  EXPECT_FALSE(state.coreFilesAllowed);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &limit), 0);
  EXPECT_EQ(limit.rlim_cur, 0u);
  EXPECT_EQ(limit.rlim_max, 0u);
}

// What GuardFailure says in a child process that guards itself (or not), traced by
// this process (or not): its first word, "ok" for none.
std::string GuardFailureInChild(bool guard, bool traced) {
  int channel[2];
  if (::pipe(channel) != 0) return "<pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    if (traced) {
      ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      ::raise(SIGSTOP);  // the tracer lets it go on
    }
    // A child inherits whether its parent is dumpable, and an earlier test in this
    // process may have guarded it: the unguarded child starts from the default.
    if (guard) {
      GuardProcess();
    } else {
      ::prctl(PR_SET_DUMPABLE, 1);
    }
    const std::string failure = GuardFailure();
    const std::string word = failure.empty() ? "ok" : failure.substr(0, failure.find(' ', failure.find(' ') + 1));
    (void)!::write(channel[1], word.data(), word.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  int status = 0;
  if (traced) {
    ::waitpid(child, &status, 0);
    ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
  }
  std::string said;
  char buffer[64];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(channel[0]);
  while (::waitpid(child, &status, 0) == child && !WIFEXITED(status) && !WIFSIGNALED(status)) {
    ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
  }
  return said;
}

TEST(ProcessGuard, FailureIsToldWhenDumpableOrTraced) {
  EXPECT_EQ(GuardFailureInChild(true, false), "ok");
  EXPECT_EQ(GuardFailureInChild(false, false), "this process");  // still dumpable
  EXPECT_EQ(GuardFailureInChild(true, true), "another program");
}

TEST(ProcessGuard, LargeSecretBuffersAreLeftOutOfCoreFiles) {
  for (std::size_t size : {kUndumpedBlockSize, std::size_t{2} << 20}) {
    SCOPED_TRACE(size);
    SecureBytes image(size, 0x5a);
    EXPECT_NE(VmFlagsAt(image.data()).find(" dd"), std::string::npos) << VmFlagsAt(image.data());
    EXPECT_EQ(image[size - 1], 0x5a);

    // A text that grows past the mark moves into such a block too.
    SecureString text("remark");
    text.resize(size, 'r');
    EXPECT_NE(VmFlagsAt(text.data()).find(" dd"), std::string::npos);
    EXPECT_EQ(text.substr(0, 6), "remark");
  }
}

}  // namespace
}  // namespace quillet
