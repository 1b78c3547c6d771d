#include "services/console/posix/terminal_handover.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace tileswap::console {

namespace {

// What the handlers need, set before they are installed and cleared after
// they are gone; they only read it.
struct Terminal {
  int input = -1;  // the keyboard's terminal, -1 when its mode is not ours
  termios saved{};
  termios raw{};
  int output = -1;      // where the sequences go, -1 for none
  int foreground = -1;  // the terminal whose foreground is asked
};
Terminal terminal;

std::atomic<bool> redraw_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr std::string_view kGiveBack = "\x1b[0m\x1b[?25h";
constexpr std::string_view kTake = "\x1b[?25l";

// Everything below runs inside signal handlers: only async-signal-safe
// calls (tcgetpgrp, getpgrp, tcsetattr, write, sigaction, raise,
// pthread_sigmask) and lock-free atomics.

// Whether the process may use the terminal: a job in the background must
// leave it to the shell.
bool InForeground() {
  return terminal.foreground >= 0 && ::tcgetpgrp(terminal.foreground) == ::getpgrp();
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
  if (InForeground()) GiveBack();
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
  // in the foreground the run takes its terminal again.
  if (InForeground()) Take();
  errno = saved_errno;
}

extern "C" void TakeAgain(int) {
  const int saved_errno = errno;
  if (InForeground()) Take();
  errno = saved_errno;
}

extern "C" void NoteResize(int) {
  redraw_pending.store(true);
}

}  // namespace

TerminalHandover::TerminalHandover(const RawInputMode& input, int output)
    : size_fd_(output >= 0 ? output : input.Fd()) {
  redraw_pending.store(false);
  if (input.Active()) {
    terminal.input = input.Fd();
    terminal.saved = input.Saved();
    terminal.raw = input.Raw();
  }
  terminal.output = output;
  terminal.foreground = input.Active() ? input.Fd() : output;

  sigemptyset(&writers_);
  for (int writer : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT})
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
    action.sa_handler = kSignals[i] == SIGCONT    ? TakeAgain
                        : kSignals[i] == SIGWINCH ? NoteResize
                                                  : StopAfterGivingBack;
    action.sa_mask = one_at_a_time;
    action.sa_flags = SA_RESTART;  // file reads and writes go on undisturbed
    ::sigaction(kSignals[i], &action, nullptr);
  }
}

TerminalHandover::~TerminalHandover() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &saved_[i], nullptr);
  }
  terminal = Terminal{};
}

std::optional<TerminalSize> TerminalHandover::TakeRedraw() {
  if (!redraw_pending.exchange(false)) return std::nullopt;
  winsize size{};
  if (::ioctl(size_fd_, TIOCGWINSZ, &size) != 0) size = winsize{};
  return TerminalSize{size.ws_row, size.ws_col};
}

const std::atomic<bool>& TerminalHandover::RedrawPending() const {
  return redraw_pending;
}

}  // namespace tileswap::console
