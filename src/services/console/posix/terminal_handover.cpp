#include "services/console/posix/terminal_handover.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "services/console/posix/terminal_device.h"

namespace tileswap::console {

namespace {

// What the handlers need. Changed by the run only with the job-control
// signals blocked; the handlers only read it.
struct Terminal {
  int input = -1;  // the keyboard's terminal while its settings are the run's
  termios saved{};
  termios raw{};
  int output = -1;      // where the sequences go, -1 for none
  int screen = -1;      // the terminal the screen is written to, -1 for none
  int foreground = -1;  // the terminal whose foreground is asked
  const std::atomic<bool>* stop_requested = nullptr;
};
Terminal terminal;

std::atomic<bool> redraw_pending{false};
// A write to the terminal is under way, and a SIGTTOU sent meanwhile in the
// foreground waits for its end.
std::atomic<bool> writing{false};
std::atomic<bool> deferred_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr std::string_view kGiveBack = "\x1b[0m\x1b[?25h";
constexpr std::string_view kTake = "\x1b[?25l";

// Everything below runs inside signal handlers: only async-signal-safe
// calls (tcgetpgrp, getpgrp, tcsetattr, write, sigaction, raise,
// pthread_sigmask) and lock-free atomics.

bool InTheForeground() {
  return terminal.foreground >= 0 && InForeground(terminal.foreground);
}

// A stop request came: the run is on its way out.
bool OnTheWayOut() {
  return terminal.stop_requested != nullptr && terminal.stop_requested->load();
}

void WriteSequence(std::string_view bytes) {
  if (terminal.output < 0) return;
  while (!bytes.empty()) {
    const ssize_t written = ::write(terminal.output, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void GiveBack() {
  if (terminal.input >= 0) ::tcsetattr(terminal.input, TCSANOW, &terminal.saved);
  WriteSequence(kGiveBack);
}

void Take() {
  if (terminal.input >= 0) ::tcsetattr(terminal.input, TCSANOW, &terminal.raw);
  WriteSequence(kTake);
  redraw_pending.store(true);
}

extern "C" void StopAfterGivingBack(int signal_number) {
  const int saved_errno = errno;
  // Nothing stops a run on its way out: the stop request ends it.
  if (OnTheWayOut()) {
    errno = saved_errno;
    return;
  }
  // A SIGTTOU sent in the foreground (a write there raises none) while a
  // write is under way comes at the write's end, so that no sequence is
  // cut in two by the handler's own.
  if (signal_number == SIGTTOU && writing.load() && InTheForeground()) {
    deferred_stop.store(true);
    errno = saved_errno;
    return;
  }
  if (InTheForeground()) GiveBack();
  // The default action stops the process; it is raised with this handler
  // out of the way and takes effect when the signal is let through.
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  struct sigaction ours {};
  ::sigaction(signal_number, &by_default, &ours);
  ::raise(signal_number);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigset_t before;
  ::pthread_sigmask(SIG_UNBLOCK, &only, &before);  // stopped here until continued
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(signal_number, &ours, nullptr);
  // Continued, or never stopped (the stop of an orphaned job is dropped):
  // in the foreground the run takes its terminal again, unless a stop
  // request came meanwhile.
  if (InTheForeground() && !OnTheWayOut()) Take();
  errno = saved_errno;
}

extern "C" void TakeAgain(int) {
  const int saved_errno = errno;
  if (InTheForeground() && !OnTheWayOut()) Take();
  errno = saved_errno;
}

extern "C" void NoteResize(int) {
  redraw_pending.store(true);
}

// Blocks the handlers' signals for its lifetime, while the run changes
// what they read.
class HandlersHeld {
 public:
  explicit HandlersHeld(const sigset_t& signals) {
    ::pthread_sigmask(SIG_BLOCK, &signals, &outside_);
  }
  ~HandlersHeld() { ::pthread_sigmask(SIG_SETMASK, &outside_, nullptr); }
  HandlersHeld(const HandlersHeld&) = delete;
  HandlersHeld& operator=(const HandlersHeld&) = delete;

 private:
  sigset_t outside_{};
};

}  // namespace

TerminalHandover::TerminalHandover(const RawInputMode& input, int screen, bool draws,
                                   const std::atomic<bool>& stop_requested)
    : input_(input), size_fd_(screen >= 0 ? screen : input.Fd()) {
  redraw_pending.store(false);
  writing.store(false);
  deferred_stop.store(false);
  terminal = Terminal{};
  terminal.saved = input.Saved();
  terminal.raw = input.Raw();
  terminal.output = draws ? screen : -1;
  terminal.screen = screen;
  terminal.foreground = input.IsTerminal() ? input.Fd() : screen;
  terminal.stop_requested = &stop_requested;

  // SIGTTOU stays out: with it held, a write from the background would go
  // through although the terminal says tostop.
  sigemptyset(&writers_);
  for (int writer : {SIGTSTP, SIGTTIN, SIGCONT})
    sigaddset(&writers_, writer);
  sigemptyset(&wake_);
  sigaddset(&wake_, SIGCONT);
  sigaddset(&wake_, SIGWINCH);

  sigset_t one_at_a_time;
  sigemptyset(&one_at_a_time);
  for (int signal_number : kSignals)
    sigaddset(&one_at_a_time, signal_number);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], nullptr, &saved_[i]);
    // A job started with its stop signals ignored must not stop.
    if (saved_[i].sa_handler == SIG_IGN && kSignals[i] != SIGCONT && kSignals[i] != SIGWINCH) {
      continue;
    }
    struct sigaction action {};
    const bool stops = kSignals[i] != SIGCONT && kSignals[i] != SIGWINCH;
    action.sa_handler = kSignals[i] == SIGCONT    ? TakeAgain
                        : kSignals[i] == SIGWINCH ? NoteResize
                                                  : StopAfterGivingBack;
    action.sa_mask = one_at_a_time;
    // A request to the terminal that a stop interrupted returns, so that
    // its caller can see whether the run is still to make it (a stop
    // request may have come meanwhile) instead of raising the stop again.
    // Requests to files are not interrupted by signals.
    action.sa_flags = stops ? 0 : SA_RESTART;
    ::sigaction(kSignals[i], &action, nullptr);
  }
}

TerminalHandover::~TerminalHandover() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &saved_[i], nullptr);
  }
  terminal = Terminal{};
}

void TerminalHandover::TakeTerminal() {
  if (!input_.IsTerminal()) return;
  {
    // From here on the handlers give the settings back at a stop and take
    // them again after it, the take below included.
    sigset_t handlers;
    sigemptyset(&handlers);
    for (int signal_number : kSignals)
      sigaddset(&handlers, signal_number);
    const HandlersHeld held(handlers);
    terminal.input = input_.Fd();
  }
  // TCSANOW keeps the keys typed before. In the background the system
  // stops the run at this request until it is in the foreground.
  while (!OnTheWayOut()) {
    if (::tcsetattr(input_.Fd(), TCSANOW, &input_.Raw()) == 0 || errno != EINTR) break;
  }
}

void TerminalHandover::GiveTerminalBack() {
  if (terminal.input < 0) return;
  const int fd = terminal.input;
  {
    sigset_t handlers;
    sigemptyset(&handlers);
    for (int signal_number : kSignals)
      sigaddset(&handlers, signal_number);
    const HandlersHeld held(handlers);
    terminal.input = -1;
  }
  // The settings belong to the foreground job.
  if (!InForeground(fd)) return;
  const JobStopsHeld held;
  ::tcflush(fd, TCIFLUSH);
  ::tcsetattr(fd, TCSADRAIN, &input_.Saved());
}

std::optional<TerminalSize> TerminalHandover::TakeRedraw() {
  if (!redraw_pending.exchange(false)) return std::nullopt;
  winsize size{};
  if (::ioctl(size_fd_, TIOCGWINSZ, &size) != 0) size = winsize{};
  return TerminalSize{size.ws_row, size.ws_col};
}

bool TerminalHandover::MayWrite() const {
  // On the way out, a terminal that is not the run's gets nothing: its
  // screen is the shell's, and with tostop the write would stop the run.
  return !(OnTheWayOut() && terminal.screen >= 0 && !InForeground(terminal.screen));
}

void TerminalHandover::WriteStarting() {
  ::pthread_sigmask(SIG_BLOCK, &writers_, &writers_outside_);
  writing.store(true);
}

void TerminalHandover::WriteEnded() {
  writing.store(false);
  ::pthread_sigmask(SIG_SETMASK, &writers_outside_, nullptr);
  if (deferred_stop.exchange(false)) ::raise(SIGTTOU);
}

const std::atomic<bool>& TerminalHandover::RedrawPending() const {
  return redraw_pending;
}

}  // namespace tileswap::console
