// The console as the program was started with it: a colour terminal, or
// plain pipes and files. One implementation per operating system.
#pragma once

#include <atomic>
#include <memory>

#include "services/console/display.h"
#include "services/console/keyboard.h"

namespace tileswap::console {

// The console's width: the program's screens are made for 80 columns.
inline constexpr int kConsoleColumns = 80;
// The console's rows when the display reports none, or there is no display.
inline constexpr int kRowsWhenUnreported = 25;

class ConsolePlatform {
 public:
  // Takes over standard input and output for the run: raw keyboard, hidden
  // cursor and stop-request signals on a terminal; plain lines otherwise.
  static std::unique_ptr<ConsolePlatform> Start();

  // Gives back what Start took (terminal settings, signal handlers) on every
  // way out.
  virtual ~ConsolePlatform() = default;

  // The screen size for the run: 80 columns, and the terminal's rows (25
  // when there is no terminal or it reports none).
  virtual int Columns() const = 0;
  virtual int Rows() const = 0;
  virtual Display& GetDisplay() = 0;
  virtual Keyboard& GetKeyboard() = 0;
  // The stop-request flag, set asynchronously when the user asks to stop.
  virtual std::atomic<bool>& StopPending() = 0;
};

}  // namespace tileswap::console
