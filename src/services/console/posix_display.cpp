/*
 * Sends the screen's bytes to a descriptor and asks the terminal behind it for its size, its
 * newline handling and its device identity. Write can block a set of signals around the whole of
 * WriteAll, so that a handler that also writes never lands inside a sequence.
 */
#include "services/console/posix_display.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tileswap::console {

void OutputSink::Write(std::string_view bytes) {
  sigset_t outside;
  // The old mask is kept and put back whole, so signals blocked before the call stay blocked.
  if (holds_) pthread_sigmask(SIG_BLOCK, &held_, &outside);
  WriteAll(bytes);
  if (holds_) pthread_sigmask(SIG_SETMASK, &outside, nullptr);
}

void OutputSink::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      // A partial write drops what was sent and loops: 4 bytes written out of 10 leave 6 for the
      // next call.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A full non-blocking descriptor is waited on, with no timeout, until it takes more.
      pollfd ready{fd_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      // A zero return or any other error drops the bytes that are left.
      return;
    }
  }
}

std::optional<TerminalFacts> TerminalBehind(int fd) {
  if (!::isatty(fd)) return std::nullopt;
  winsize size{};
  // A failed size query counts as 0 rows by 0 columns.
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
  // Two character devices with the same st_rdev are one terminal; a file or pipe never matches.
  return S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

}  // namespace tileswap::console
