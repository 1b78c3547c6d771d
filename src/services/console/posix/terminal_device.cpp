/*
 * Asks the terminal behind a descriptor for its size and line-feed behaviour, whether two
 * descriptors are one device, and whether this process group is in the foreground; JobStopsHeld
 * blocks the job-stop signals for a scope.
 */
#include "services/console/posix/terminal_device.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tileswap::console {

std::optional<TerminalFacts> TerminalBehind(int fd) {
  if (!::isatty(fd)) return std::nullopt;
  winsize size{};
  // A failed size query gives 0 rows and 0 columns.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) size = winsize{};
  termios settings{};
  const bool line_feed_returns = ::tcgetattr(fd, &settings) == 0 &&
                                 (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
  return TerminalFacts{size.ws_row, size.ws_col, line_feed_returns};
}

bool SameTerminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  return S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

bool InForeground(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  // A failed tcgetpgrp gives -1, which never counts as the foreground.
  return foreground >= 0 && foreground == ::getpgrp();
}

JobStopsHeld::JobStopsHeld() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTTOU);
  sigaddset(&held, SIGTTIN);
  ::pthread_sigmask(SIG_BLOCK, &held, &outside_);
}

JobStopsHeld::~JobStopsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &outside_, nullptr);
}

}  // namespace tileswap::console
