// A terminal for tests: a libvterm emulator that shows what a program sent,
// cell by cell, and a pseudo-terminal in which a real program runs with that
// emulator as its screen. Every wait is a blocking read: a test that never
// sees what it waits for is ended by CTest's timeout, not by a clock here.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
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
  // The terminal's window changes size; what it holds is kept where it fits.
  void Resize(int rows, int columns);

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

// Where a program under test writes its standard error.
enum class ErrorOutput {
  OnTheTerminal,
  Apart,  // a pipe of its own, read with WaitForErrors
};

// Changes to a program's environment: a name with a value is set to it, a
// name without one is removed.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class PtyTerminal {
 public:
  enum class Start {
    // The program leads the terminal's session: nothing stops it (the
    // system drops a stop signal for a job that no shell could continue).
    Alone,
    // The program is a job of a shell in the terminal's session: its own
    // process group, in the foreground; a stop signal stops it.
    AsAShellsJob,
    // The same job started in the background (`program &`): the shell's
    // process group keeps the terminal's foreground.
    AsABackgroundJob,
  };
  // Starts `program` with `arguments` in a new pseudo-terminal of `rows` x
  // `columns` as its controlling terminal and standard input, output and
  // (unless kept apart) error, in `folder`, with default signal handling,
  // and with TERM=xterm-256color and no NO_COLOR unless `environment` says
  // else.
  PtyTerminal(const std::filesystem::path& program, const std::vector<std::string>& arguments,
              const std::filesystem::path& folder, int rows = 25, int columns = 80,
              ErrorOutput errors = ErrorOutput::OnTheTerminal, Start start = Start::Alone,
              const EnvironmentChanges& environment = {});
  // Kills the program if it still runs.
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  const TerminalEmulator& Screen() const { return emulator_; }
  // Reads the program's output until the screen shows `text`; false when
  // the output ended without it.
  bool WaitForText(std::string_view text);
  // Reads the program's output until `seen` holds for the screen; false
  // when the output ended first.
  bool WaitUntil(const std::function<bool(const TerminalEmulator&)>& seen);
  // Puts `bytes` on the screen as another program would (the shell while
  // the program is stopped): the program knows nothing of them.
  void WriteOnScreen(std::string_view bytes) { emulator_.Feed(bytes); }
  // The terminal's window changes size: the terminal tells the program's
  // foreground job with SIGWINCH.
  void Resize(int rows, int columns);
  // The program's process (the one started, not any child of it).
  pid_t Pid() const { return program_; }
  // For a shell's job: waits until the program stops, and gives the signal
  // that stopped it, or 0 when it ended instead.
  int WaitForStop();
  // For a shell's job, what `fg` and `bg` do: the terminal's foreground
  // goes to the job, or back to the shell, and the job is continued.
  // Returns once the shell has done it.
  void ContinueInTheForeground();
  void ContinueInTheBackground();
  // Reads the program's output until it holds `bytes`, wherever they went
  // on the screen; false when the output ended without them.
  bool WaitForOutput(std::string_view bytes);
  // Types `bytes` on the terminal's keyboard.
  void Send(std::string_view bytes);
  void Signal(int signal_number);
  // Reads everything the program sends until the terminal closes, then
  // gives its exit status, or minus the signal that killed it.
  int WaitForExit();
  // Opens the terminal's program side here too, so that what the program
  // left unread in it can be counted once it has ended: WaitForExit then
  // waits for the exit first, counts, and reads the rest of the output.
  void HoldProgramSide();
  // The bytes typed that nobody read, at the program's exit; only after
  // HoldProgramSide and WaitForExit.
  int UnreadAtExit() const { return unread_at_exit_; }
  // Every byte the program sent so far.
  const std::string& Output() const { return output_; }
  // With the standard error kept apart: blocks until some of it arrives,
  // or it ends, and gives everything that arrived so far.
  const std::string& WaitForErrors();
  // The rest of the standard error, up to its end.
  const std::string& ReadAllErrors();
  // The terminal's settings as the program found them, and as they are now.
  const termios& SettingsBeforeStart() const { return settings_before_; }
  termios SettingsNow() const;
  // Changes the terminal's settings, as `stty` in the shell would.
  void SetSettings(const termios& settings);

 private:
  // One blocking read into the emulator; false once the output has ended.
  bool ReadSome();
  [[noreturn]] static void StandByTheJob(pid_t job, int reports, int commands);
  bool ReadReport(int* report);
  // Asks the shell for `command` and waits until it is done.
  void AskTheShell(char command);

  TerminalEmulator emulator_;
  int master_ = -1;
  int held_program_side_ = -1;
  int unread_at_exit_ = -1;
  pid_t child_ = -1;
  pid_t program_ = -1;
  int reports_ = -1;   // the shell's reports of a job
  int commands_ = -1;  // what the shell is asked to do with it
  // Stops reported while the shell was doing what it was asked.
  std::vector<int> stops_;
  bool output_ended_ = false;
  bool reaped_ = false;
  int exit_status_ = 0;
  std::string output_;
  int errors_ = -1;
  bool errors_ended_ = false;
  std::string error_output_;
  termios settings_before_{};
};

}  // namespace tileswap::testing
