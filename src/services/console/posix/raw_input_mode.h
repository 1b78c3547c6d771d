// The terminal settings of standard input on a Unix system, raw for the
// run: keys arrive one by one, unechoed, and Ctrl+C, Ctrl+Z, Ctrl+S and
// Ctrl+Q are ordinary keys; given back at the end, without the keys that
// were typed and not read, so that none of them reaches the shell.
#pragma once

#include <termios.h>

namespace tileswap::console {

class RawInputMode {
 public:
  // Does nothing when `fd` is no terminal.
  explicit RawInputMode(int fd);
  ~RawInputMode();
  RawInputMode(const RawInputMode&) = delete;
  RawInputMode& operator=(const RawInputMode&) = delete;

  // Whether `fd` is a terminal that the run has taken over.
  bool Active() const { return active_; }
  int Fd() const { return fd_; }
  // The settings as they were found, and as the run uses them.
  const termios& Saved() const { return saved_; }
  const termios& Raw() const { return raw_; }

 private:
  void Take();
  void GiveBack();

  int fd_;
  bool active_ = false;
  termios saved_{};
  termios raw_{};
};

}  // namespace tileswap::console
