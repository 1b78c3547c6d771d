/*
 * Sends each piece of display output whole: WriteAll loops write() over short and interrupted
 * writes, and Write, once a guard is set, asks it first and brackets the loop with its start and
 * end calls.
 */
#include "services/console/posix/output_sink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tileswap::console {

void OutputSink::Write(std::string_view bytes) {
  if (guard_ == nullptr) return WriteAll(bytes);
  // Bytes the guard refuses are dropped, not kept for later.
  if (!guard_->MayWrite()) return;
  guard_->WriteStarting();
  WriteAll(bytes);
  guard_->WriteEnded();
}

void OutputSink::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      // Interrupted by a stop of the job (and perhaps a stop request since).
      if (guard_ != nullptr && !guard_->MayWrite()) return;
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
