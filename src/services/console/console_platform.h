// The console as the program was started with it: a colour terminal, or
// plain pipes and files. One implementation per operating system.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "services/console/display.h"
#include "services/console/keyboard.h"

namespace tileswap::console {

// The console's width: the program's screens are made for 80 columns.
inline constexpr int kConsoleColumns = 80;
// The console's rows when the display reports none, or there is no display.
inline constexpr int kRowsWhenUnreported = 25;

// Before anything else of the program: each of the standard streams that
// is closed gets the null device (reading for input, writing for output),
// so that no file the run opens can take its place and receive the screen.
void SecureStandardStreams();

// Writes `line` (without a line end) to standard error with the platform's
// line end, once the console is given back: on Unix its bytes as they are
// and LF; on Windows, where the line is UTF-8, as UTF-16 to a console and in
// the console's code page to a file or a pipe, and CR LF. Nothing when
// there is no standard error.
void WriteErrorLine(std::string_view line);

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
  // The signal that asked for the stop, on a system that stops programs by
  // signals; 0 when none did.
  virtual int StopSignal() const = 0;
};

// Ends the process as a program stopped by `stop_signal` ends, once the
// console is given back: by the signal itself, with its default action
// (and no core file), so that a calling shell sees how it ended. Returns
// where the platform has no such signal; the caller then exits with 130.
void ExitAsStopped(int stop_signal);

}  // namespace tileswap::console
