// The keyboard's side of a Unix system: the bytes of standard input, waited
// for with the stop signals unblocked for the wait alone.
#pragma once

#include <signal.h>

#include "services/console/byte_source.h"

namespace tileswap::console {

class InputByteSource final : public ByteSource {
 public:
  // `terminal` tells that `fd` is a terminal, whose typed-ahead input can
  // be discarded. `wake` holds the signals that end a wait: the stop
  // signals, whose handlers set the flag that the wait looks at.
  InputByteSource(int fd, bool terminal, const sigset_t& wake)
      : fd_(fd), terminal_(terminal), wake_(wake) {}

  // A wait also ends for `signals`, whose handlers set `flag`, and at once
  // while `flag` is set: the display has to catch up with the terminal.
  void AlsoWakeFor(const sigset_t& signals, const std::atomic<bool>& flag);

  Wait WaitReadable(const std::atomic<bool>& stop_pending,
                    std::optional<std::chrono::milliseconds> gap) override;
  Read ReadByte() override;
  void DiscardWaiting() override;

 private:
  int fd_;
  bool terminal_;
  sigset_t wake_;
  const std::atomic<bool>* also_wake_ = nullptr;
};

}  // namespace tileswap::console
