// The stop request on a Unix system: the signals by which a user asks a
// running program to stop (SIGINT, SIGTERM, SIGHUP and SIGQUIT, which is
// Ctrl+\ on a terminal) set the stop flag for the run, and SIGPIPE is
// ignored; everything is given back at the end.
#pragma once

#include <signal.h>

#include <array>
#include <atomic>

namespace tileswap::console {

class StopSignals {
 public:
  // Clears the flag and catches the signals; one that was ignored from the
  // start stays ignored: under nohup a hang-up must not stop the run, nor an
  // interrupt a background job.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Set by the handlers, which do nothing else but note the first signal.
  std::atomic<bool>& StopPending();
  // The first stop signal that came; 0 while none did.
  int FirstSignal() const;
  // Whether a stop was ever asked for. Unlike the flag, which the console
  // clears as it acts on it, this stays: the run is on its way out.
  const std::atomic<bool>& StopRequested() const;
  // The signals that end a key wait: those whose handlers set the flag.
  const sigset_t& Wake() const { return wake_; }

 private:
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

  sigset_t wake_{};
  std::array<struct sigaction, kSignals.size()> saved_{};
  struct sigaction saved_pipe_ {};
  sigset_t saved_mask_{};
};

}  // namespace tileswap::console
