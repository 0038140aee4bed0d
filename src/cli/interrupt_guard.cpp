#include "interrupt_guard.h"

namespace quillet::cli {
namespace {

// Written by the handler: lock-free atomics are safe to set from a signal handler.
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) {
  g_signal.store(signal);
  g_interrupted.store(true);
}

// A signal that the process was started to ignore stays ignored.
bool InstallHandler(int signal, struct sigaction& previous) {
  if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return false;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  g_interrupted.store(false);
  g_signal.store(0);
  intInstalled_ = InstallHandler(SIGINT, previousInt_);
  termInstalled_ = InstallHandler(SIGTERM, previousTerm_);
}

InterruptGuard::~InterruptGuard() { Restore(); }

const std::atomic<bool>& InterruptGuard::Flag() const { return g_interrupted; }

void InterruptGuard::Restore() {
  if (intInstalled_) sigaction(SIGINT, &previousInt_, nullptr);
  if (termInstalled_) sigaction(SIGTERM, &previousTerm_, nullptr);
  intInstalled_ = termInstalled_ = false;
}

int InterruptGuard::ResendSignal() {
  Restore();
  const int signal = g_signal.load();
  if (signal == 0) return 0;
  ::raise(signal);
  return 128 + signal;
}

}  // namespace quillet::cli
