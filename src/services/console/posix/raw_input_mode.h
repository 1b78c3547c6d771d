// The terminal settings of standard input on a Unix system, raw for the
// run: keys arrive one by one, unechoed, and Ctrl+C, Ctrl+Z, Ctrl+S and
// Ctrl+Q are ordinary keys. The settings are taken and given back by the
// terminal's handover (terminal_handover), whose handlers must stand
// before the terminal is raw and until it is given back.
#pragma once

#include <termios.h>

namespace tileswap::console {

class RawInputMode {
 public:
  // Reads the settings of `fd`; nothing to take when `fd` is no terminal
  // (or -1).
  explicit RawInputMode(int fd);
  RawInputMode(const RawInputMode&) = delete;
  RawInputMode& operator=(const RawInputMode&) = delete;

  // Whether `fd` is a terminal whose settings the run takes.
  bool IsTerminal() const { return terminal_; }
  int Fd() const { return fd_; }
  // The settings as they were found, and as the run uses them.
  const termios& Saved() const { return saved_; }
  const termios& Raw() const { return raw_; }

 private:
  int fd_;
  bool terminal_ = false;
  termios saved_{};
  termios raw_{};
};

}  // namespace tileswap::console
