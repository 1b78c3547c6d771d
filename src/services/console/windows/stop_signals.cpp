#include "services/console/windows/stop_signals.h"

namespace tileswap::console {

namespace {

// How long a console that is being closed waits for the run to end (the
// system ends the process after about five seconds anyway).
constexpr DWORD kCloseGraceMilliseconds = 4000;

// Set by the control handler and read by the console between its steps;
// the event wakes a key wait.
std::atomic<bool> stop_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);
HANDLE stop_wake = nullptr;
// Set when the run has ended, for a handler that waits for it.
HANDLE run_ended = nullptr;

BOOL WINAPI RecordStopRequest(DWORD control_event) {
  stop_pending.store(true);
  SetEvent(stop_wake);
  switch (control_event) {
    case CTRL_BREAK_EVENT:
    case CTRL_C_EVENT:  // only from another program: typed, Ctrl+C is a key
      return TRUE;
    default:
      // The console is closing or the user logs off: the process ends when
      // this returns, so the run gets its moment to end cleanly first.
      WaitForSingleObject(run_ended, kCloseGraceMilliseconds);
      return TRUE;
  }
}

}  // namespace

StopSignals::StopSignals() {
  stop_pending.store(false);
  stop_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  run_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(RecordStopRequest, TRUE);
}

StopSignals::~StopSignals() {
  SetEvent(run_ended);
  SetConsoleCtrlHandler(RecordStopRequest, FALSE);
  // A handler still running keeps its copies of the events valid only as
  // long as the process lives; they are closed with it.
}

std::atomic<bool>& StopSignals::StopPending() {
  return stop_pending;
}

HANDLE StopSignals::Wake() const {
  return stop_wake;
}

}  // namespace tileswap::console
