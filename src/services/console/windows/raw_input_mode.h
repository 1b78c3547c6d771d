// The console input mode of standard input on Windows, raw for the run: no
// line editing and no echo, and processed input off so that Ctrl+C is a
// key; given back at the end, without the keys that were typed and not
// read.
#pragma once

#include <windows.h>

namespace tileswap::console {

class RawInputMode {
 public:
  // Does nothing when `input` is no console.
  explicit RawInputMode(HANDLE input);
  ~RawInputMode();
  RawInputMode(const RawInputMode&) = delete;
  RawInputMode& operator=(const RawInputMode&) = delete;

  // Whether `input` is a console that the run has taken over.
  bool Active() const { return active_; }

 private:
  void Take();
  void GiveBack();

  HANDLE input_;
  bool active_ = false;
  DWORD saved_ = 0;
  DWORD raw_ = 0;
};

}  // namespace tileswap::console
