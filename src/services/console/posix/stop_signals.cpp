#include "services/console/posix/stop_signals.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace tileswap::console {

namespace {

// Set by the signal handler and read by the console between its steps.
std::atomic<bool> stop_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The signal of the first stop request, by which the process ends, and
// whether one came at all; neither is ever cleared.
std::atomic<int> first_signal{0};
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RecordStopRequest(int signal_number) {
  int none = 0;
  first_signal.compare_exchange_strong(none, signal_number);
  stop_requested.store(true);
  stop_pending.store(true);
}

}  // namespace

StopSignals::StopSignals() {
  stop_pending.store(false);
  first_signal.store(0);
  stop_requested.store(false);
  sigemptyset(&wake_);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaddset(&wake_, kSignals[i]);
    sigaction(kSignals[i], nullptr, &saved_[i]);
    if (saved_[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RecordStopRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file reads and writes go on undisturbed
    sigaction(kSignals[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &saved_pipe_);
  pthread_sigmask(SIG_UNBLOCK, &wake_, &saved_mask_);
}

StopSignals::~StopSignals() {
  pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
  sigaction(SIGPIPE, &saved_pipe_, nullptr);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &saved_[i], nullptr);
  }
}

std::atomic<bool>& StopSignals::StopPending() {
  return stop_pending;
}

int StopSignals::FirstSignal() const {
  return first_signal.load();
}

const std::atomic<bool>& StopSignals::StopRequested() const {
  return stop_requested;
}

void ExitAsStopped(int stop_signal) {
  if (stop_signal == 0) return;
  // A quit asks for a core file by default; a user's stop request is no
  // crash to be examined, so none is written (prctl holds for a core_pattern
  // that pipes, where a size limit of 0 does not).
  if (stop_signal == SIGQUIT) {
#ifdef PR_SET_DUMPABLE
    ::prctl(PR_SET_DUMPABLE, 0);
#endif
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  ::sigaction(stop_signal, &by_default, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, stop_signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(stop_signal);
  // The default action ends the process; should it not, the status says
  // the same in the shell's numbers.
  ::_exit(128 + stop_signal);
}

}  // namespace tileswap::console
