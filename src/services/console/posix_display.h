// The display's side of a Unix system: standard output as a byte sink, and
// what the terminal behind it tells of itself.
#pragma once

#include <signal.h>

#include <optional>
#include <string_view>

#include "services/console/byte_sink.h"

namespace tileswap::console {

// A descriptor written with write() so that nothing is buffered. A closed
// pipe or a hung-up terminal loses the screen; the run (and its files) go on.
class OutputSink final : public ByteSink {
 public:
  explicit OutputSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;
  // Holds `signals` back while a write is under way: their handlers write
  // to the terminal too, and never into the middle of a sequence.
  void HoldDuringWrites(const sigset_t& signals) {
    held_ = signals;
    holds_ = true;
  }

 private:
  void WriteAll(std::string_view bytes);

  int fd_;
  bool holds_ = false;
  sigset_t held_{};
};

struct TerminalFacts {
  // The terminal's size; 0 where it reports none.
  int rows;
  int columns;
  // The tty sends a carriage return with each line feed written.
  bool line_feed_returns;
};

// Nothing when `fd` is no terminal.
std::optional<TerminalFacts> TerminalBehind(int fd);

// Whether descriptors `a` and `b` are the same terminal device.
bool SameTerminal(int a, int b);

}  // namespace tileswap::console
