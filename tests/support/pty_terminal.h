// A terminal for tests: a libvterm emulator that shows what a program sent,
// cell by cell, and a pseudo-terminal in which a real program runs with that
// emulator as its screen. Every wait is a blocking read: a test that never
// sees what it waits for is ended by CTest's timeout, not by a clock here.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tileswap::testing {

// One cell as the emulator shows it. Colours are palette indexes (0-7 from
// SGR 30-37/40-47, 8-15 from SGR 90-97); -1 is the terminal's default.
struct TerminalCell {
  char32_t character = U' ';  // an erased cell reads as a blank
  int foreground = -1;
  int background = -1;
  bool blink = false;
};

// 1-based, row first.
struct TerminalPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(const TerminalPosition&, const TerminalPosition&) = default;
};

class TerminalEmulator {
 public:
  TerminalEmulator(int rows, int columns);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  void Feed(std::string_view bytes);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  TerminalCell CellAt(int row, int column) const;
  // The row's characters in UTF-8, trailing blanks removed.
  std::string RowText(int row) const;
  // Every row's text, each ended by "\n".
  std::string ScreenText() const;
  // Whether some row holds `text`.
  bool Shows(std::string_view text) const;
  TerminalPosition Cursor() const;
  bool CursorVisible() const { return cursor_visible_; }
  // Whether the program ever switched to the alternate screen.
  bool AlternateScreenUsed() const { return alternate_screen_used_; }
  // The rows that scrolled off the top, oldest first.
  const std::vector<std::vector<TerminalCell>>& ScrolledOff() const { return scrolled_off_; }

 private:
  friend struct EmulatorCallbacks;

  int rows_;
  int columns_;
  VTerm* terminal_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  bool alternate_screen_used_ = false;
  std::vector<std::vector<TerminalCell>> scrolled_off_;
};

// Whether two terminal settings are the same in every field a program can
// change.
bool SameSettings(const termios& a, const termios& b);

// Changes to a program's environment: a name with a value is set to it, a
// name without one is removed.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class PtyTerminal {
 public:
  // Starts `program` with `arguments` in a new pseudo-terminal of `rows` x
  // `columns` as its controlling terminal and standard input, output and
  // error, in `folder`, with default signal handling, and with
  // TERM=xterm-256color and no NO_COLOR unless `environment` says else.
  PtyTerminal(const std::filesystem::path& program, const std::vector<std::string>& arguments,
              const std::filesystem::path& folder, int rows = 25, int columns = 80,
              const EnvironmentChanges& environment = {});
  // Kills the program if it still runs.
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  const TerminalEmulator& Screen() const { return emulator_; }
  // Reads the program's output until the screen shows `text`; false when
  // the output ended without it.
  bool WaitForText(std::string_view text);
  // Reads the program's output until it holds `bytes`, wherever they went
  // on the screen; false when the output ended without them.
  bool WaitForOutput(std::string_view bytes);
  // Types `bytes` on the terminal's keyboard.
  void Send(std::string_view bytes);
  void Signal(int signal_number);
  // Reads everything the program sends until the terminal closes, then
  // gives its exit status, or minus the signal that killed it.
  int WaitForExit();
  // Every byte the program sent so far.
  const std::string& Output() const { return output_; }
  // The terminal's settings as the program found them, and as they are now.
  const termios& SettingsBeforeStart() const { return settings_before_; }
  termios SettingsNow() const;

 private:
  // One blocking read into the emulator; false once the output has ended.
  bool ReadSome();

  TerminalEmulator emulator_;
  int master_ = -1;
  pid_t child_ = -1;
  bool output_ended_ = false;
  bool reaped_ = false;
  int exit_status_ = 0;
  std::string output_;
  termios settings_before_{};
};

}  // namespace tileswap::testing
