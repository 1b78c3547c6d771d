/*
 * Runs a program under test in a pseudo-terminal and mirrors everything it writes into a libvterm
 * screen that tests read cell by cell. PtyTerminal forks a child that takes the terminal's slave
 * side as its controlling terminal. For a shell's job, that child forks again and becomes a small
 * shell (StandByTheJob), and the grandchild becomes the program. The shell talks with the test
 * through two pipes: it sends int reports (first the job's pid, then each stop signal, then kDone
 * after each command), and it reads one-byte commands that move the foreground. Every wait reads
 * the master side, feeds the new bytes to the emulator through ReadSome, and checks again.
 */
#include "support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/child_process.h"

extern char** environ;

namespace tileswap::testing {

TerminalCell CellFrom(const VTermScreenCell& cell);

// Holds libvterm's callbacks as static functions. libvterm passes the TerminalEmulator as `user`,
// and the friendship gives them its private fields.
struct EmulatorCallbacks {
  // Copies the row libvterm is dropping off the top before it is lost. Returning 1 tells libvterm
  // it was taken.
  static int PushLine(int columns, const VTermScreenCell* cells, void* user) {
    auto* emulator = static_cast<TerminalEmulator*>(user);
    std::vector<TerminalCell> row;
    for (int column = 0; column < columns; ++column)
      row.push_back(CellFrom(cells[column]));
    emulator->scrolled_off_.push_back(std::move(row));
    return 1;
  }

  static int SetTermProp(VTermProp property, VTermValue* value, void* user) {
    auto* emulator = static_cast<TerminalEmulator*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) emulator->cursor_visible_ = value->boolean != 0;
    // Latches: switching back to the main screen never clears the flag.
    if (property == VTERM_PROP_ALTSCREEN && value->boolean != 0) {
      emulator->alternate_screen_used_ = true;
    }
    return 1;
  }

  // Built once and shared by every emulator. Callbacks not set stay null, so libvterm handles
  // those events itself.
  static const VTermScreenCallbacks& Table() {
    static const VTermScreenCallbacks table = [] {
      VTermScreenCallbacks callbacks{};
      callbacks.settermprop = &EmulatorCallbacks::SetTermProp;
      callbacks.sb_pushline = &EmulatorCallbacks::PushLine;
      return callbacks;
    }();
    return table;
  }
};

namespace {

// Example: U+00E9 takes the two-byte branch and gives 0xC3 0xA9.
void AppendUtf8(std::string& text, char32_t code_point) {
  auto byte = [](char32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
  if (code_point < 0x80) {
    text += byte(code_point);
  } else if (code_point < 0x800) {
    text += byte(0xC0 | (code_point >> 6));
    text += byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    text += byte(0xE0 | (code_point >> 12));
    text += byte(0x80 | ((code_point >> 6) & 0x3F));
    text += byte(0x80 | (code_point & 0x3F));
  } else {
    text += byte(0xF0 | (code_point >> 18));
    text += byte(0x80 | ((code_point >> 12) & 0x3F));
    text += byte(0x80 | ((code_point >> 6) & 0x3F));
    text += byte(0x80 | (code_point & 0x3F));
  }
}

// Any colour not held as a palette index reads as -1.
int PaletteIndex(const VTermColor& colour) {
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

}  // namespace

TerminalEmulator::TerminalEmulator(int rows, int columns)
    : rows_(rows), columns_(columns), terminal_(vterm_new(rows, columns)) {
  vterm_set_utf8(terminal_, 1);
  screen_ = vterm_obtain_screen(terminal_);
  vterm_screen_enable_altscreen(screen_, 1);
  // The callbacks are set before the reset, so the reset's own property changes reach SetTermProp.
  vterm_screen_set_callbacks(screen_, &EmulatorCallbacks::Table(), this);
  vterm_screen_reset(screen_, 1);
}

TerminalEmulator::~TerminalEmulator() {
  vterm_free(terminal_);
}

void TerminalEmulator::Feed(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
}

void TerminalEmulator::Resize(int rows, int columns) {
  vterm_set_size(terminal_, rows, columns);
  rows_ = rows;
  columns_ = columns;
}

TerminalCell CellFrom(const VTermScreenCell& cell) {
  TerminalCell result;
  // Only the first code point of a cell is kept, so combining characters are dropped. An empty
  // cell reads as a blank.
  result.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  result.foreground = PaletteIndex(cell.fg);
  result.background = PaletteIndex(cell.bg);
  result.blink = cell.attrs.blink != 0;
  return result;
}

TerminalCell TerminalEmulator::CellAt(int row, int column) const {
  VTermScreenCell cell{};
  // libvterm counts from 0, while this interface counts from 1.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return CellFrom(cell);
}

std::string TerminalEmulator::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column)
    AppendUtf8(text, CellAt(row, column).character);
  // On an all-blank row, find_last_not_of gives npos, npos + 1 wraps to 0, and the row becomes
  // empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TerminalEmulator::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row)
    text += RowText(row) + "\n";
  return text;
}

bool TerminalEmulator::Shows(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    // Rows are searched one at a time, so text that wraps across two rows is not found.
    if (RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

TerminalPosition TerminalEmulator::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return TerminalPosition{position.row + 1, position.col + 1};
}

bool SameSettings(const termios& a, const termios& b) {
  // Compares the flags, the control characters and both speeds; no other field of the struct is
  // compared.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

PtyTerminal::PtyTerminal(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, int rows, int columns,
                         ErrorOutput errors, Start start, const EnvironmentChanges& environment)
    : emulator_(rows, columns) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> command{program.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const ExecStrings argv(std::move(command));
  // The defaults come first, so a caller's change of the same name is applied after them and wins.
  // Example: caller {"NO_COLOR", "1"}: the inherited NO_COLOR is dropped, the default removes
  // nothing, and NO_COLOR=1 is added.
  EnvironmentChanges changes = {{"TERM", "xterm-256color"}, {"NO_COLOR", std::nullopt}};
  changes.insert(changes.end(), environment.begin(), environment.end());
  auto changed = [&changes](std::string_view entry) {
    for (const auto& change : changes) {
      if (entry.starts_with(change.first + "=")) return true;
    }
    return false;
  };
  std::vector<std::string> environment_texts;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!changed(*entry)) environment_texts.emplace_back(*entry);
  }
  for (const auto& [name, value] : changes) {
    // A later change of the same name wins.
    std::erase_if(environment_texts,
                  [&name](const std::string& entry) { return entry.starts_with(name + "="); });
    if (value) environment_texts.push_back(name + "=" + *value);
  }
  const ExecStrings envp(std::move(environment_texts));
  const std::string folder_text = folder.string();

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int slave = -1;
  // The size is given at creation, so the program sees the rows and columns from its first query.
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) FailHarness("openpty");
  // Read from the slave before the child can change anything.
  if (tcgetattr(slave, &settings_before_) != 0) FailHarness("tcgetattr");
  int error_pipe[2] = {-1, -1};
  if (errors == ErrorOutput::Apart && ::pipe(error_pipe) != 0) FailHarness("pipe");
  const bool job = start != Start::Alone;
  int reports[2] = {-1, -1};
  int commands[2] = {-1, -1};
  // Reports flow from the shell to the test, and commands from the test to the shell.
  if (job && (::pipe(reports) != 0 || ::pipe(commands) != 0)) FailHarness("pipe");
  child_ = fork();
  if (child_ < 0) FailHarness("fork");
  if (child_ == 0) {
    ::close(master_);
    // Makes a new session with the slave as controlling terminal and as descriptors 0, 1 and 2.
    // This is done before the stderr redirect below, which must override it.
    if (login_tty(slave) != 0) _exit(126);
    if (error_pipe[1] >= 0) {
      ::dup2(error_pipe[1], STDERR_FILENO);
      ::close(error_pipe[0]);
      ::close(error_pipe[1]);
    }
    if (job) {
      ::close(reports[0]);
      ::close(commands[1]);
      // The parent side of this fork becomes the shell and never returns. The grandchild, which
      // gets 0, goes on to become the program.
      if (const pid_t child = fork(); child != 0) StandByTheJob(child, reports[1], commands[0]);
      ::close(reports[1]);
      ::close(commands[0]);
      // The job's own process group, in the terminal's foreground unless
      // it starts in the background.
      ::setpgid(0, 0);
      // The new group is not yet in the foreground, so tcsetpgrp would raise SIGTTOU. With SIGTTOU
      // ignored, the job can take the foreground itself.
      if (start == Start::AsAShellsJob) {
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
      }
    }
    StartInChild(folder_text.c_str(), argv.Data(), envp.Data());
  }
  // Only the child holds the terminal's other end, so the reads end with
  // its exit.
  ::close(slave);
  if (error_pipe[1] >= 0) {
    ::close(error_pipe[1]);
    errors_ = error_pipe[0];
  }
  // In job mode this is replaced by the grandchild's pid from the shell's first report.
  program_ = child_;
  if (job) {
    ::close(reports[1]);
    ::close(commands[0]);
    reports_ = reports[0];
    commands_ = commands[1];
    if (!ReadReport(&program_)) FailHarness("the job's start");
  }
}

PtyTerminal::~PtyTerminal() {
  if (child_ > 0 && !reaped_) {
    // The program is a grandchild that KillChild does not reach, so it is killed first.
    if (program_ != child_) ::kill(program_, SIGKILL);
    KillChild(child_);
  }
  if (held_program_side_ >= 0) ::close(held_program_side_);
  if (reports_ >= 0) ::close(reports_);
  if (commands_ >= 0) ::close(commands_);
  if (master_ >= 0) ::close(master_);
  if (errors_ >= 0) ::close(errors_);
}

const std::string& PtyTerminal::WaitForErrors() {
  if (errors_ < 0) throw std::logic_error("standard error is on the terminal");
  // A read that adds nothing marks the end. Later calls just return what was kept.
  if (!errors_ended_ && ReadOnce(errors_, error_output_) == 0) errors_ended_ = true;
  return error_output_;
}

const std::string& PtyTerminal::ReadAllErrors() {
  while (!errors_ended_)
    WaitForErrors();
  return error_output_;
}

namespace {

// What the shell reports when it has done what it was asked.
constexpr int kDone = -1;

// Wakes the shell's wait when a job changes: the handler writes to it.
int job_changed = -1;

extern "C" void NoteJobChanged(int) {
  const int saved_errno = errno;
  const char byte = 0;
  // The pipe is non-blocking, so on a full pipe the write fails at once. A full pipe already wakes
  // poll.
  [[maybe_unused]] const ssize_t ignored = ::write(job_changed, &byte, 1);
  errno = saved_errno;
}

}  // namespace

void PtyTerminal::StandByTheJob(pid_t job, int reports, int commands) {
  // The shell's part: in the session, outside the job's process group, so
  // that a stop signal stops the job; it reports the job and its stops,
  // moves the terminal's foreground as it is asked, and ends as the job
  // ends. It keeps one descriptor of the terminal for that, so the
  // terminal's reads still end when the job and it are gone.
  const int terminal = ::dup(STDIN_FILENO);
  for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    ::close(descriptor);
  ::signal(SIGTTOU, SIG_IGN);  // a shell moves the foreground from the background
  int changes[2];
  if (::pipe2(changes, O_CLOEXEC | O_NONBLOCK) != 0) _exit(126);
  job_changed = changes[1];
  struct sigaction on_change {};
  on_change.sa_handler = NoteJobChanged;
  sigemptyset(&on_change.sa_mask);
  on_change.sa_flags = SA_RESTART;  // stops are reported too
  ::sigaction(SIGCHLD, &on_change, nullptr);
  ::setpgid(job, job);
  int report = job;
  // The first report is the job's pid, which the constructor reads into program_.
  if (::write(reports, &report, sizeof report) != sizeof report) _exit(126);
  for (;;) {
    // Every change of the job since the last look.
    int status = 0;
    pid_t changed = 0;
    // WNOHANG collects every pending change without blocking. A normal exit ends the shell with
    // the same status. A kill makes the shell kill itself with the same signal, so waiting on
    // child_ sees what the program got.
    while ((changed = ::waitpid(job, &status, WNOHANG | WUNTRACED)) > 0) {
      if (WIFSTOPPED(status)) {
        report = WSTOPSIG(status);
        if (::write(reports, &report, sizeof report) != sizeof report) _exit(126);
        continue;
      }
      if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
      ::signal(WTERMSIG(status), SIG_DFL);
      ::kill(::getpid(), WTERMSIG(status));
      // Reached only if the signal did not end the shell.
      _exit(126);
    }
    if (changed < 0 && errno != EINTR) _exit(126);
    pollfd waits[2] = {{commands, POLLIN, 0}, {changes[0], POLLIN, 0}};
    // A poll interrupted by SIGCHLD is not restarted, so the loop goes back to waitpid.
    if (::poll(waits, 2, -1) < 0) continue;
    char drained[64];
    // Draining comes after poll and before the next waitpid. A change arriving after the drain
    // writes another byte, and waitpid still sees any change that came before it.
    while (::read(changes[0], drained, sizeof drained) > 0) {
    }
    char command = 0;
    if ((waits[0].revents & POLLIN) != 0 && ::read(commands, &command, 1) == 1) {
      ::tcsetpgrp(terminal, command == 'f' ? job : ::getpgrp());
      ::kill(-job, SIGCONT);
      report = kDone;
      if (::write(reports, &report, sizeof report) != sizeof report) _exit(126);
    }
  }
}

void PtyTerminal::AskTheShell(char command) {
  if (commands_ < 0) throw std::logic_error("only a shell's job is moved");
  if (::write(commands_, &command, 1) != 1) FailHarness("ask the shell");
  for (;;) {
    int report = 0;
    if (!ReadReport(&report)) FailHarness("the shell's answer");
    if (report == kDone) return;
    // Stops that arrive before kDone are queued for WaitForStop rather than lost.
    stops_.push_back(report);
  }
}

void PtyTerminal::ContinueInTheForeground() {
  AskTheShell('f');
}

void PtyTerminal::ContinueInTheBackground() {
  AskTheShell('b');
}

bool PtyTerminal::ReadReport(int* report) {
  auto* bytes = reinterpret_cast<char*>(report);
  std::size_t got = 0;
  // Gathers a whole int across short reads. End of file or an error, which happens once the shell
  // is gone, gives false.
  while (got < sizeof *report) {
    const ssize_t count = ::read(reports_, bytes + got, sizeof *report - got);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    got += static_cast<std::size_t>(count);
  }
  return true;
}

bool PtyTerminal::WaitForText(std::string_view text) {
  while (!emulator_.Shows(text)) {
    if (!ReadSome()) return emulator_.Shows(text);
  }
  return true;
}

bool PtyTerminal::WaitUntil(const std::function<bool(const TerminalEmulator&)>& seen) {
  while (!seen(emulator_)) {
    if (!ReadSome()) return seen(emulator_);
  }
  return true;
}

bool PtyTerminal::WaitForOutput(std::string_view bytes) {
  // Searches the raw bytes, escape sequences included, not the screen.
  while (output_.find(bytes) == std::string::npos) {
    if (!ReadSome()) return false;
  }
  return true;
}

void PtyTerminal::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The ioctl makes the kernel send SIGWINCH to the terminal's foreground group.
  emulator_.Resize(rows, columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) FailHarness("TIOCSWINSZ");
}

int PtyTerminal::WaitForStop() {
  if (reports_ < 0) throw std::logic_error("only a shell's job stops");
  // Stops queued by AskTheShell come first, oldest first. A closed report pipe gives 0.
  if (!stops_.empty()) {
    const int stop = stops_.front();
    stops_.erase(stops_.begin());
    return stop;
  }
  int stop = 0;
  return ReadReport(&stop) ? stop : 0;
}

void PtyTerminal::HoldProgramSide() {
  const char* name = ::ptsname(master_);
  if (name == nullptr) FailHarness("ptsname");
  // O_NOCTTY keeps this open from making the terminal the test process's controlling terminal.
  held_program_side_ = ::open(name, O_RDWR | O_NOCTTY);
  if (held_program_side_ < 0) FailHarness("open the program's side");
}

void PtyTerminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) FailHarness("write to the terminal");
    // write may take only part of the bytes, so the rest are sent in further writes.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PtyTerminal::Signal(int signal_number) {
  // In job mode this signals the program itself, not the shell.
  if (::kill(program_, signal_number) != 0) FailHarness("kill");
}

int PtyTerminal::WaitForExit() {
  if (held_program_side_ >= 0) {
    // The output stays readable while this side is open: the exit is
    // awaited first, and the output read once the side is closed.
    if (!reaped_) {
      exit_status_ = WaitForChild(child_);
      reaped_ = true;
    }
    // Counts the typed bytes still queued on the program side. Closing this side afterwards lets
    // the master's reads end.
    if (::ioctl(held_program_side_, FIONREAD, &unread_at_exit_) != 0) FailHarness("FIONREAD");
    ::close(held_program_side_);
    held_program_side_ = -1;
  }
  while (ReadSome()) {
  }
  if (!reaped_) {
    exit_status_ = WaitForChild(child_);
    reaped_ = true;
  }
  return exit_status_;
}

termios PtyTerminal::SettingsNow() const {
  // The master's settings requests reach the terminal's program side.
  termios settings{};
  if (tcgetattr(master_, &settings) != 0) FailHarness("tcgetattr");
  return settings;
}

void PtyTerminal::SetSettings(const termios& settings) {
  if (tcsetattr(master_, TCSANOW, &settings) != 0) FailHarness("tcsetattr");
}

bool PtyTerminal::ReadSome() {
  if (output_ended_) return false;
  const std::size_t count = ReadOnce(master_, output_);
  if (count == 0) {
    // EIO (Linux) or end of file: the program's side is closed.
    output_ended_ = true;
    return false;
  }
  // Only the newly appended bytes go to the emulator. Example: output_ now holds 100 bytes after a
  // read of 20, so bytes 80 to 99 are fed.
  emulator_.Feed(std::string_view(output_).substr(output_.size() - count));
  return true;
}

}  // namespace tileswap::testing
