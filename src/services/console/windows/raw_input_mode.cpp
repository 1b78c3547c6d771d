#include "services/console/windows/raw_input_mode.h"

namespace tileswap::console {

RawInputMode::RawInputMode(HANDLE input) : input_(input) {
  if (!GetConsoleMode(input_, &saved_)) return;
  active_ = true;
  raw_ = saved_ & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                      ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
  // Cursor keys must arrive as key events, not as terminal sequences.
#ifdef ENABLE_VIRTUAL_TERMINAL_INPUT
  raw_ &= ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_INPUT);
#endif
  Take();
}

RawInputMode::~RawInputMode() {
  if (active_) GiveBack();
}

void RawInputMode::Take() {
  SetConsoleMode(input_, raw_);
}

void RawInputMode::GiveBack() {
  // Keys typed ahead and a paste would otherwise reach the shell.
  FlushConsoleInputBuffer(input_);
  SetConsoleMode(input_, saved_);
}

}  // namespace tileswap::console
