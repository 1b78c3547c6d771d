// The built program in a pseudo-terminal that it shares with the shell:
// stopped and continued from outside, resized, pasted into, and ended inside
// a line. Runs are held in the key wait, or under strace, which stops the
// program at a chosen file request and tells through a pipe when it is
// stopped; nothing is decided by waiting for a while.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "end_to_end/game_folder.h"
#include "end_to_end/terminal_checks.h"
#include "support/pty_terminal.h"

namespace tileswap::end_to_end {
namespace {

using testing::PtyTerminal;
using testing::SameSettings;
using testing::TerminalEmulator;
using testing::TerminalPosition;

// What the shell shows while the program is stopped; the program must
// draw its screen over it when it goes on.
constexpr const char* kShellLines = "\x1b[0m\x1b[H\x1b[2J$ jobs\r\n[1]+  Stopped\r\n$ fg\r\n";

bool RawKeyboard(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0;
}

// The program under strace in a pseudo-terminal. `injections` are strace's
// inject options (a signal at the nth request of a kind); strace's notes
// of the program's stops arrive through a named pipe.
class TracedRun {
 public:
  TracedRun(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
            const std::vector<std::string>& injections)
      : notes_path_(notes_folder_.Path() / "notes"),
        terminal_(EnvAfterMakingThePipe(notes_path_), StraceArguments(arguments, injections),
                  folder, 25, 80, testing::ErrorOutput::OnTheTerminal,
                  PtyTerminal::Start::AsAShellsJob) {
    // Read and write: the pipe never reads as ended before strace opens it.
    notes_ = ::open(notes_path_.c_str(), O_RDWR);
  }
  ~TracedRun() {
    if (notes_ >= 0) ::close(notes_);
  }

  PtyTerminal& Terminal() { return terminal_; }

  // Reads strace's notes until the program has stopped on `signal_name`.
  bool WaitForStopBy(const std::string& signal_name) {
    const std::string note = "--- stopped by " + signal_name + " ---";
    for (;;) {
      const std::size_t end = notes_text_.find('\n');
      if (end != std::string::npos) {
        const std::string line = notes_text_.substr(0, end);
        notes_text_.erase(0, end + 1);
        if (line.find(note) != std::string::npos) return true;
        continue;
      }
      char buffer[512];
      const ssize_t count = ::read(notes_, buffer, sizeof buffer);
      if (count <= 0) return false;
      notes_text_.append(buffer, static_cast<std::size_t>(count));
    }
  }

  // The program itself: the child of strace, the shell's job.
  pid_t ProgramPid() const {
    const std::string strace = std::to_string(terminal_.Pid());
    std::ifstream children("/proc/" + strace + "/task/" + strace + "/children");
    pid_t pid = -1;
    children >> pid;
    return pid;
  }

  void SignalProgram(int signal_number) const { ::kill(ProgramPid(), signal_number); }

 private:
  // The program that PtyTerminal starts: env, which starts strace.
  static std::filesystem::path EnvAfterMakingThePipe(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path;
    return "/usr/bin/env";
  }

  std::vector<std::string> StraceArguments(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& injections) const {
    // The leak checker of a sanitized build cannot work in a traced process.
    std::vector<std::string> all{"ASAN_OPTIONS=detect_leaks=0",
                                 kStrace,
                                 "-qq",
                                 "-Z",  // no line for a request that succeeds
                                 "-o",
                                 notes_path_.string(),
                                 "-e",
                                 "trace=pread64,pwrite64",
                                 "-e",
                                 "signal=SIGSTOP,SIGTSTP"};
    for (const std::string& injection : injections) {
      all.push_back("-e");
      all.push_back("inject=" + injection);
    }
    all.push_back("--");
    all.push_back(kProgram.string());
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
  }

  TemporaryFolder notes_folder_;
  std::filesystem::path notes_path_;
  PtyTerminal terminal_;
  int notes_ = -1;
  std::string notes_text_;
};

// A game folder for a first add, whose screen fills all 25 rows and
// scrolls the title away at the end.
struct FirstAdd {
  FirstAdd() {
    folder.Write("DUKE3D.GRP", archive);
    folder.Write("TILESWAP.DA1", PatternBytes(kRegionLength, 2));
  }
  GameFolder folder;
  Bytes archive = PatternBytes(kRegionEnd + 4096, 1);
  std::vector<std::string> rows =
      testing::ScreenWith(OperationRows(testing::AddLinesWithBackupStage()));
};

// --- A stop from outside ----------------------------------------------------

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, InTheKeyWaitGivesTheTerminalBackAndTheContinueTakesAndRedrawsIt) {
  const int stop = GetParam();
  TemporaryFolder folder;
  PtyTerminal terminal(kProgram, {}, folder.Path(), 25, 80, testing::ErrorOutput::OnTheTerminal,
                       PtyTerminal::Start::AsAShellsJob);
  ASSERT_TRUE(terminal.WaitForText("Press a key..."));
  const auto rows = testing::ScreenWith(UsageRows(false));

  terminal.Signal(stop);
  ASSERT_TRUE(terminal.WaitUntil([](const TerminalEmulator& screen) {
    return screen.CursorVisible();
  })) << "the cursor was not shown before the stop";
  ASSERT_EQ(terminal.WaitForStop(), stop) << "stopped by its own signal, as a shell expects";
  EXPECT_TRUE(SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
  terminal.WriteOnScreen(kShellLines);

  terminal.Signal(SIGCONT);
  ASSERT_TRUE(terminal.WaitUntil([&rows](const TerminalEmulator& screen) {
    return ProgramScreenDifference(screen, rows).empty() && !screen.CursorVisible();
  })) << terminal.Screen().ScreenText();
  EXPECT_TRUE(RawKeyboard(terminal.SettingsNow()));

  terminal.Send("k");
  EXPECT_EQ(terminal.WaitForExit(), 0) << "a stop is no stop request";
  EXPECT_EQ(ProgramScreenDifference(terminal.Screen(), rows), "");
  EXPECT_EQ(terminal.Screen().Cursor(), (TerminalPosition{static_cast<int>(rows.size()) + 1, 1}));
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  EXPECT_TRUE(SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST(StopSignalInACopy, GivesTheTerminalBackKeepsTheKeyTypedBeforeAndRedrawsAfter) {
  if (const auto why = WhyStraceCannotTrace()) GTEST_SKIP() << *why;
  FirstAdd add;
  // Held at the backup copy's 50th read; stopped from outside at its 100th
  // write.
  TracedRun run(add.folder.Path(), {"A"},
                {"pread64:signal=SIGSTOP:when=50", "pwrite64:signal=SIGTSTP:when=100"});
  PtyTerminal& terminal = run.Terminal();
  ASSERT_TRUE(run.WaitForStopBy("SIGSTOP"));
  ASSERT_TRUE(terminal.WaitUntil([](const TerminalEmulator& screen) {
    return screen.Shows("[....") && !screen.CursorVisible();
  }));
  terminal.Send("k");  // typed during the copy, before the stop
  run.SignalProgram(SIGCONT);

  ASSERT_TRUE(terminal.WaitUntil([](const TerminalEmulator& screen) {
    return screen.CursorVisible();
  })) << "the cursor was not shown before the stop";
  ASSERT_TRUE(run.WaitForStopBy("SIGTSTP"));
  EXPECT_TRUE(SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
  EXPECT_TRUE(terminal.Screen().Shows("[........")) << terminal.Screen().ScreenText();
  terminal.WriteOnScreen(kShellLines);

  run.SignalProgram(SIGCONT);
  // The key typed before the stop ends the closing wait.
  EXPECT_EQ(terminal.WaitForExit(), 0);
  // The whole screen again: 26 rows of text on 25, the title scrolled off.
  EXPECT_EQ(ProgramScreenDifference(terminal.Screen(), add.rows, 2), "")
      << terminal.Screen().ScreenText();
  EXPECT_EQ(terminal.Screen().Cursor(), (TerminalPosition{25, 1}));
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  EXPECT_TRUE(SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
  EXPECT_EQ(add.folder.Read("TILESWAP.DA2"), Slice(add.archive, kRegionStart, kRegionEnd));
}

// --- A stop request in the background ------------------------------------------

// What a stop request in the background must leave: the run ended by the
// signal (the shell's `kill %1` sends it, then SIGCONT), the terminal's
// settings those of the shell, nothing staged, the folder free again.
void ExpectEndedInTheBackground(PtyTerminal& terminal, int stop_request,
                                const std::filesystem::path& folder) {
  EXPECT_EQ(terminal.WaitForExit(), -stop_request);
  EXPECT_TRUE(SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
  EXPECT_FALSE(std::filesystem::exists(folder / "TILESWAP.DA2.partial"));
  const int claim = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(::flock(claim, LOCK_EX | LOCK_NB), 0) << "the folder is still claimed";
  ::close(claim);
}

// The usage run as a shell's job, stopped from outside at its key wait, as
// Ctrl+Z stops a program at a shell.
struct JobStoppedAtItsKeyWait {
  JobStoppedAtItsKeyWait() {
    EXPECT_TRUE(terminal.WaitForText("Press a key..."));
    terminal.Signal(SIGTSTP);
    EXPECT_EQ(terminal.WaitForStop(), SIGTSTP);
  }
  TemporaryFolder folder;
  PtyTerminal terminal{kProgram,
                       {},
                       folder.Path(),
                       25,
                       80,
                       testing::ErrorOutput::OnTheTerminal,
                       PtyTerminal::Start::AsAShellsJob};
};

class BackgroundStop : public ::testing::TestWithParam<int> {};

TEST_P(BackgroundStop, ARunStartedWithAnAmpersandStopsForItsTerminalAndEnds) {
  const int stop_request = GetParam();
  FirstAdd add;
  PtyTerminal terminal(kProgram, {"A"}, add.folder.Path(), 25, 80,
                       testing::ErrorOutput::OnTheTerminal, PtyTerminal::Start::AsABackgroundJob);
  // It needs its terminal at once, and the system stops it until `fg`.
  ASSERT_EQ(terminal.WaitForStop(), SIGTTOU);
  terminal.Signal(stop_request);
  terminal.Signal(SIGCONT);
  ExpectEndedInTheBackground(terminal, stop_request, add.folder.Path());
  EXPECT_EQ(terminal.Output(), "") << "a terminal that is not its own gets nothing";
  EXPECT_TRUE(SameBytes(add.folder.Read("DUKE3D.GRP"), add.archive));
}

TEST_P(BackgroundStop, ARunSentOnInTheBackgroundEnds) {
  const int stop_request = GetParam();
  JobStoppedAtItsKeyWait job;
  job.terminal.ContinueInTheBackground();
  job.terminal.Signal(stop_request);
  job.terminal.Signal(SIGCONT);
  ExpectEndedInTheBackground(job.terminal, stop_request, job.folder.Path());
}

TEST_P(BackgroundStop, ARunCopyingInTheBackgroundEndsAtItsNextDot) {
  if (const auto why = WhyStraceCannotTrace()) GTEST_SKIP() << *why;
  const int stop_request = GetParam();
  FirstAdd add;
  // Stopped at the backup copy's 30th read and sent on in the background;
  // at its 120th write the stop request comes, as `kill %1` sends it.
  const std::string request = sigabbrev_np(stop_request);
  TracedRun run(add.folder.Path(), {"A"},
                {"pread64:signal=SIGTSTP:when=30", "pwrite64:signal=SIG" + request + ":when=120"});
  PtyTerminal& terminal = run.Terminal();
  ASSERT_TRUE(run.WaitForStopBy("SIGTSTP"));
  terminal.ContinueInTheBackground();
  ExpectEndedInTheBackground(terminal, stop_request, add.folder.Path());
  EXPECT_TRUE(SameBytes(add.folder.Read("DUKE3D.GRP"), add.archive));
  EXPECT_FALSE(add.folder.Has("TILESWAP.DA2"));
}

INSTANTIATE_TEST_SUITE_P(Requests, BackgroundStop, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// With `stty tostop` a job in the background may not write to the terminal:
// the system stops it at its next write, here the redraw that a resize asks.
// Without it, the job draws and goes on.
class BackgroundWrite : public ::testing::TestWithParam<bool> {};

TEST_P(BackgroundWrite, StopsAtItsNextWriteExactlyWhenTheTerminalSaysTostop) {
  const bool tostop = GetParam();
  JobStoppedAtItsKeyWait job;
  PtyTerminal& terminal = job.terminal;
  termios settings = terminal.SettingsNow();  // the shell's, given back
  if (tostop) settings.c_lflag |= TOSTOP;
  terminal.SetSettings(settings);
  terminal.ContinueInTheBackground();
  terminal.WriteOnScreen(kShellLines);
  terminal.Signal(SIGWINCH);
  if (tostop) {
    EXPECT_EQ(terminal.WaitForStop(), SIGTTOU);
  } else {
    const auto rows = testing::ScreenWith(UsageRows(false));
    EXPECT_TRUE(terminal.WaitUntil([&rows](const TerminalEmulator& screen) {
      return ProgramScreenDifference(screen, rows).empty();
    })) << terminal.Screen().ScreenText();
  }
  terminal.Signal(SIGTERM);
  terminal.Signal(SIGCONT);
  EXPECT_EQ(terminal.WaitForExit(), -SIGTERM);
  EXPECT_TRUE(SameSettings(terminal.SettingsNow(), settings));
}

INSTANTIATE_TEST_SUITE_P(Terminals, BackgroundWrite, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Tostop" : "WritesAllowed");
                         });

// --- A resize ---------------------------------------------------------------

struct ResizeCase {
  const char* name;
  int rows;
  int columns;
};

void PrintTo(const ResizeCase& test, std::ostream* out) {
  *out << test.name;
}

// A lower terminal shows the screen's bottom rows, a narrower one its left
// columns, a larger one all of it at the top left.
int FirstRowShown(const ResizeCase& size, int program_rows = 25) {
  return std::max(program_rows - size.rows, 0) + 1;
}

class Resize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(Resize, InTheKeyWaitRedrawsTheScreenClippedToTheNewSize) {
  const ResizeCase& size = GetParam();
  TemporaryFolder folder;
  PtyTerminal terminal(kProgram, {}, folder.Path());
  ASSERT_TRUE(terminal.WaitForText("Press a key..."));
  const auto rows = testing::ScreenWith(UsageRows(false));

  terminal.Resize(size.rows, size.columns);
  terminal.WriteOnScreen(kShellLines);  // whatever the resize left there
  const int first = FirstRowShown(size);
  ASSERT_TRUE(terminal.WaitUntil([&](const TerminalEmulator& screen) {
    return ProgramScreenDifference(screen, rows, first).empty();
  })) << terminal.Screen().ScreenText();
  EXPECT_FALSE(terminal.Screen().CursorVisible());

  terminal.Send("k");
  EXPECT_EQ(terminal.WaitForExit(), 0) << "a resize is no stop request";
  EXPECT_EQ(ProgramScreenDifference(terminal.Screen(), rows, first), "");
  EXPECT_EQ(terminal.Screen().Cursor(),
            (TerminalPosition{static_cast<int>(rows.size()) + 1 - (first - 1), 1}));
  EXPECT_TRUE(terminal.Screen().CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resize,
                         ::testing::Values(ResizeCase{"Lower", 20, 80},
                                           ResizeCase{"Narrower", 25, 60},
                                           ResizeCase{"LowerAndNarrower", 12, 50},
                                           ResizeCase{"Larger", 30, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResizeInACopy, TheRunGoesOnWithItsRows) {
  if (const auto why = WhyStraceCannotTrace()) GTEST_SKIP() << *why;
  FirstAdd add;
  TracedRun run(add.folder.Path(), {"A"}, {"pread64:signal=SIGSTOP:when=50"});
  PtyTerminal& terminal = run.Terminal();
  ASSERT_TRUE(run.WaitForStopBy("SIGSTOP"));
  terminal.Resize(30, 100);
  terminal.Send("k");
  run.SignalProgram(SIGCONT);
  EXPECT_EQ(terminal.WaitForExit(), 0);
  // On 30 rows the screen would still hold its title; the run kept its 25
  // and scrolled it away, and the rows below them stay blank.
  EXPECT_EQ(ProgramScreenDifference(terminal.Screen(), add.rows, 2), "")
      << terminal.Screen().ScreenText();
  EXPECT_EQ(terminal.Screen().Cursor(), (TerminalPosition{25, 1}));
  EXPECT_EQ(add.folder.Read("TILESWAP.DA2"), Slice(add.archive, kRegionStart, kRegionEnd));
}

// --- Input left at the end --------------------------------------------------

TEST(TypedAhead, APasteAtTheKeyWaitEndsTheRunAndNothingOfItReachesTheShell) {
  TemporaryFolder folder;
  PtyTerminal terminal(kProgram, {}, folder.Path());
  ASSERT_TRUE(terminal.WaitForText("Press a key..."));
  terminal.HoldProgramSide();
  terminal.Send("krm -rf ~/games\r");  // a key, then a pasted line, in one write
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(terminal.UnreadAtExit(), 0);
  EXPECT_EQ(ProgramScreenDifference(terminal.Screen(), testing::ScreenWith(UsageRows(false))), "")
      << "nothing echoed";
}

// --- Where the shell goes on ------------------------------------------------

// A run that ends inside a line leaves the shell the start of the row
// below, the screen's text as it was, and the cursor shown.
void ExpectShellRowBelow(PtyTerminal& terminal, int row, const std::string& text) {
  EXPECT_EQ(terminal.Screen().RowText(row), text);
  EXPECT_EQ(terminal.Screen().RowText(row + 1), "");
  EXPECT_EQ(terminal.Screen().Cursor(), (TerminalPosition{row + 1, 1}));
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  EXPECT_TRUE(SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
}

int RowShowing(const TerminalEmulator& screen, const std::string& text) {
  for (int row = 1; row <= screen.Rows(); ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

TEST(ShellRow, AfterAFatalReportIsTheRowBelowIt) {
  FirstAdd add;
  // The backup's temporary name is taken by a folder: the add fails there.
  std::filesystem::create_directory(add.folder.Path() / "TILESWAP.DA2.partial");
  // Standard error apart: its line would take the row below on the terminal.
  PtyTerminal terminal(kProgram, {"A"}, add.folder.Path(), 25, 80, testing::ErrorOutput::Apart);
  ASSERT_TRUE(terminal.WaitForText("Error 75 at pgm-ctr: 302"));
  const auto at_the_report = Snapshot(terminal.Screen());
  EXPECT_EQ(terminal.WaitForExit(), 3);
  EXPECT_TRUE(SameCells(Snapshot(terminal.Screen()), at_the_report));
  ExpectShellRowBelow(terminal, RowShowing(terminal.Screen(), "Error 75"),
                      "Error 75 at pgm-ctr: 302");
}

TEST(ShellRow, AfterAStopRequestInsideABarIsTheRowBelowIt) {
  if (const auto why = WhyStraceCannotTrace()) GTEST_SKIP() << *why;
  FirstAdd add;
  // Asked to stop at the 100th read of the run (a sanitized build makes
  // reads of its own, so the copy's count differs): the run ends at the
  // next dot.
  TracedRun run(add.folder.Path(), {"A"}, {"pread64:signal=SIGINT:when=100"});
  PtyTerminal& terminal = run.Terminal();
  EXPECT_EQ(terminal.WaitForExit(), -SIGINT);
  const int row = RowShowing(terminal.Screen(), "[.");
  const std::string bar = terminal.Screen().RowText(row);
  const std::size_t dots = bar.find_first_not_of('.', 1) - 1;
  EXPECT_GE(dots, 1u);
  EXPECT_LT(dots, 23u) << "cut short";
  ExpectShellRowBelow(terminal, row,
                      "[" + std::string(dots, '.') + std::string(23 - dots, ' ') + "]");
}

}  // namespace
}  // namespace tileswap::end_to_end
