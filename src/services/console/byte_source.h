// Where a keyboard's bytes come from: a terminal, a pipe or a file. The
// key wait above it is platform-free; each operating system has one source,
// and tests script one.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

namespace tileswap::console {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  enum class Wait {
    Readable,     // a byte waits, or the input has ended: read it
    QuietMoment,  // the gap passed with nothing to read
    Interrupted,  // woken for another reason (a signal): look at the flag
    Stopped,      // the stop flag was set before the wait began
  };
  // Waits until a byte can be read or the input has ended, until `gap` (if
  // any) has passed, or until a stop is requested. Without a gap it waits
  // as long as it takes. A stop requested at any moment is never missed: it
  // ends the wait promptly.
  virtual Wait WaitReadable(const std::atomic<bool>& stop_pending,
                            std::optional<std::chrono::milliseconds> gap) = 0;

  struct Read {
    enum class Kind { Byte, Interrupted, Ended } kind;
    unsigned char byte = 0;
  };
  // One byte, so that the bytes after a key stay in the input for whoever
  // reads it next. Ended for a closed pipe, the end of a file, a hung-up
  // terminal or a read error: no byte will ever come.
  virtual Read ReadByte() = 0;

  // Throws away the bytes typed ahead and not read yet, where the input
  // keeps typed-ahead keys apart (a terminal); a pipe or file keeps them.
  virtual void DiscardWaiting() = 0;
};

}  // namespace tileswap::console
