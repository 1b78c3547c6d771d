#include "services/console/posix/output_sink.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

namespace tileswap::console {

void OutputSink::Write(std::string_view bytes) {
  sigset_t outside;
  if (holds_) pthread_sigmask(SIG_BLOCK, &held_, &outside);
  WriteAll(bytes);
  if (holds_) pthread_sigmask(SIG_SETMASK, &outside, nullptr);
}

void OutputSink::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      return;
    }
  }
}

}  // namespace tileswap::console
