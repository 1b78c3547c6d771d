// Standard output on a Unix system as the displays' byte sink.
#pragma once

#include <string_view>

#include "services/console/byte_sink.h"

namespace tileswap::console {

// What a sink asks, around each write to a terminal, of whoever keeps its
// job control.
class WriteGuard {
 public:
  virtual ~WriteGuard() = default;
  // Whether the bytes may go to the terminal now.
  virtual bool MayWrite() const = 0;
  // Around each write: signals whose handlers write to the terminal too
  // wait for its end, so that no sequence is cut in two.
  virtual void WriteStarting() = 0;
  virtual void WriteEnded() = 0;
};

// A descriptor written with write() so that nothing is buffered. A closed
// pipe or a hung-up terminal loses the screen; the run (and its files) go on.
class OutputSink final : public ByteSink {
 public:
  explicit OutputSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;
  // Asks `guard` around every write from now on.
  void GuardWrites(WriteGuard& guard) { guard_ = &guard; }

 private:
  void WriteAll(std::string_view bytes);

  int fd_;
  WriteGuard* guard_ = nullptr;
};

}  // namespace tileswap::console
