#pragma once
// Ctrl+C (SIGINT) and SIGTERM during a long job. While a guard lives, the two
// signals no longer end the process on the spot: they raise a flag that the job
// watches, so that it stops, removes what it has not finished and leaves every
// file as it was. Afterwards ResendSignal ends the process by the signal that came,
// as the shell expects of an interrupted program.

#include <signal.h>

#include <atomic>

namespace quillet::cli {

class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // Raised once one of the signals has come.
  const std::atomic<bool>& Flag() const;
  bool Interrupted() const { return Flag().load(); }

  // Puts the previous handlers back and sends the signal that came to the process
  // again; returns (with 128 + its number, the shell's status for it) only when the
  // previous handling does not end the process.
  int ResendSignal();

 private:
  void Restore();

  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
  bool intInstalled_ = false;
  bool termInstalled_ = false;
};

}  // namespace quillet::cli
