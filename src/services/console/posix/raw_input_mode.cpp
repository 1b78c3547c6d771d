#include "services/console/posix/raw_input_mode.h"

#include <unistd.h>

namespace tileswap::console {

RawInputMode::RawInputMode(int fd) : fd_(fd) {
  if (fd_ < 0 || !::isatty(fd_) || ::tcgetattr(fd_, &saved_) != 0) return;
  terminal_ = true;
  raw_ = saved_;
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  // Signals stay on for Ctrl+\ (the stop request); Ctrl+C and Ctrl+Z
  // become ordinary keys, as do Ctrl+S and Ctrl+Q without flow control.
  raw_.c_cc[VINTR] = _POSIX_VDISABLE;
  raw_.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  raw_.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
}

}  // namespace tileswap::console
