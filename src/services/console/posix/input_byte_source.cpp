#include "services/console/posix/input_byte_source.h"

#include <poll.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "services/console/posix/terminal_device.h"

namespace tileswap::console {

void InputByteSource::AlsoWakeFor(const sigset_t& signals, const std::atomic<bool>& flag) {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&signals, signal_number) == 1) sigaddset(&wake_, signal_number);
  }
  also_wake_ = &flag;
}

// The wake signals are blocked from the test of the flag until the wait
// itself, which unblocks them atomically, so that a signal in between
// cannot be missed.
ByteSource::Wait InputByteSource::WaitReadable(const std::atomic<bool>& stop_pending,
                                               std::optional<std::chrono::milliseconds> gap) {
  sigset_t outside;
  pthread_sigmask(SIG_BLOCK, &wake_, &outside);
  if (stop_pending.load()) {
    pthread_sigmask(SIG_SETMASK, &outside, nullptr);
    return Wait::Stopped;
  }
  if (also_wake_ != nullptr && also_wake_->load()) {
    pthread_sigmask(SIG_SETMASK, &outside, nullptr);
    return Wait::Interrupted;
  }
  sigset_t during = outside;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&wake_, signal_number) == 1) sigdelset(&during, signal_number);
  }
  const auto nanoseconds = std::chrono::nanoseconds(gap.value_or(std::chrono::milliseconds(0)));
  timespec gap_time{static_cast<time_t>(nanoseconds.count() / 1'000'000'000),
                    static_cast<long>(nanoseconds.count() % 1'000'000'000)};
  const timespec* timeout = gap ? &gap_time : nullptr;
#if defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
  pollfd ready{fd_, POLLIN, 0};
  const int outcome = ::ppoll(&ready, 1, timeout, &during);
#else
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd_, &readable);
  const int outcome = ::pselect(fd_ + 1, &readable, nullptr, nullptr, timeout, &during);
#endif
  const int wait_error = errno;
  pthread_sigmask(SIG_SETMASK, &outside, nullptr);
  if (outcome < 0) return wait_error == EINTR ? Wait::Interrupted : Wait::Readable;
  // A hang-up or a closed descriptor counts as readable: the read then
  // finds the end of the input.
  return outcome == 0 ? Wait::QuietMoment : Wait::Readable;
}

ByteSource::Read InputByteSource::ReadByte() {
  unsigned char byte = 0;
  const ssize_t count = ::read(fd_, &byte, 1);
  if (count == 1) return {Read::Kind::Byte, byte};
  if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
    return {Read::Kind::Interrupted};
  }
  return {Read::Kind::Ended};
}

void InputByteSource::DiscardWaiting() {
  // The keys of a terminal that is the run's: in the background they are
  // the foreground job's.
  if (!terminal_ || !InForeground(fd_)) return;
  const JobStopsHeld held;
  ::tcflush(fd_, TCIFLUSH);
}

}  // namespace tileswap::console
