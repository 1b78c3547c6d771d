// Standard output on a Unix system as the displays' byte sink.
#pragma once

#include <signal.h>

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

}  // namespace tileswap::console
