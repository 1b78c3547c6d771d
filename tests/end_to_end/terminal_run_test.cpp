// The built program in an 80x25 pseudo-terminal, as a user sees it.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "end_to_end/run_support.h"
#include "end_to_end/terminal_checks.h"
#include "support/pty_terminal.h"

namespace tileswap::end_to_end {
namespace {

using tileswap::testing::PtyTerminal;
using tileswap::testing::TerminalCell;
using tileswap::testing::TerminalEmulator;
using tileswap::testing::TerminalPosition;

// One command line and its expected screen: rows_from_8 is handed to ScreenWith to build the full
// expected rows, and status is the exit status once a key ends the wait.
struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> rows_from_8;
  int status;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const CommandCase& test, std::ostream* out) {
  *out << test.name;
}

class CommandScreens : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandScreens, ShowsTheScreenWaitsForAKeyAndGivesTheTerminalBack) {
  const CommandCase& test = GetParam();
  TemporaryFolder folder;
  PtyTerminal terminal(kProgram, test.arguments, folder.Path());
  // On failure the screen's text is printed to show how far the program got.
  ASSERT_TRUE(terminal.WaitForText("Press a key...")) << terminal.Screen().ScreenText();
  const auto rows = testing::ScreenWith(test.rows_from_8);
  ExpectProgramScreen(terminal.Screen(), rows);
  EXPECT_FALSE(terminal.Screen().CursorVisible());
  // Taken before the key so the test can show that the exit changes no cell.
  const auto at_the_wait = Snapshot(terminal.Screen());

  terminal.Send("k");
  EXPECT_EQ(terminal.WaitForExit(), test.status);
  EXPECT_TRUE(SameCells(Snapshot(terminal.Screen()), at_the_wait))
      << terminal.Screen().ScreenText();
  // The shell goes on in column 1 of the row after "Press a key...".
  EXPECT_EQ(terminal.Screen().Cursor(), (TerminalPosition{static_cast<int>(rows.size()) + 1, 1}));
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  // The program drew on the main screen, so its output stays visible after the exit.
  EXPECT_FALSE(terminal.Screen().AlternateScreenUsed());
  EXPECT_TRUE(
      tileswap::testing::SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandScreens,
    ::testing::Values(CommandCase{"NoCommand", {}, UsageRows(false), 0},
                      CommandCase{"QuestionMark", {"?"}, UsageRows(false), 0},
                      CommandCase{"UnknownLetter", {"x"}, UsageRows(true), 2},
                      CommandCase{"AddWithDashes",
                                  {"--a"},
                                  OperationRows({"ADDING THE IMPS TO DUKE3D!", "",
                                                 "The file TILESWAP.DA1 is missing",
                                                 "The IMPS could NOT be added."}),
                                  1},
                      CommandCase{"RestoreAfterSlash",
                                  {"/", "r"},
                                  OperationRows({"RESTORING THE DUKE3D-TROOPER", "",
                                                 "The file TILESWAP.DA2 is missing",
                                                 "The TROOPER could NOT be restored."}),
                                  1}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The key is sent as soon as "TILESWAP" appears, which may be before the wait begins. The run must
// still end with 0, and the screen must show no echoed "k".
TEST(TerminalRun, AKeyTypedDuringTheRunEndsTheWaitAtOnce) {
  TemporaryFolder folder;
  PtyTerminal terminal(kProgram, {}, folder.Path());
  ASSERT_TRUE(terminal.WaitForText("TILESWAP"));
  terminal.Send("k");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  ExpectProgramScreen(terminal.Screen(), testing::ScreenWith(UsageRows(false)));  // nothing echoed
}

// Ways to end the key wait, and what each leaves behind: the screen as it
// was, the cursor shown after "Press a key...", the terminal's settings as
// they were before the start.
struct WaitEnding {
  const char* name;
  // Sends bytes or a signal to the program while it waits for its key.
  std::function<void(PtyTerminal&)> act;
  int status;
};

void PrintTo(const WaitEnding& ending, std::ostream* out) {
  *out << ending.name;
}

class KeyWaitEndings : public ::testing::TestWithParam<WaitEnding> {};

TEST_P(KeyWaitEndings, LeaveTheScreenAndTheTerminalAsTheyWere) {
  TemporaryFolder folder;
  PtyTerminal terminal(kProgram, {}, folder.Path());
  ASSERT_TRUE(terminal.WaitForText("Press a key..."));
  const auto at_the_wait = Snapshot(terminal.Screen());
  GetParam().act(terminal);
  EXPECT_EQ(terminal.WaitForExit(), GetParam().status);
  EXPECT_TRUE(SameCells(Snapshot(terminal.Screen()), at_the_wait))
      << terminal.Screen().ScreenText();
  // Row 16 is the row after the usage screen's 15 rows.
  EXPECT_EQ(terminal.Screen().Cursor(), (TerminalPosition{16, 1}));
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  EXPECT_TRUE(
      tileswap::testing::SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
}

// The escape sequences of an arrow key and a function key, a lone ESC, Ctrl+C and Ctrl+Z each end
// the wait like a key, with status 0. Ctrl+\, SIGTERM and SIGHUP end the run by their own signal,
// which WaitForExit reports as the negative signal number.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyWaitEndings,
    ::testing::Values(
        WaitEnding{"ArrowKey", [](PtyTerminal& terminal) { terminal.Send("\x1b[A"); }, 0},
        WaitEnding{"FunctionKey", [](PtyTerminal& terminal) { terminal.Send("\x1b[15~"); }, 0},
        WaitEnding{"LoneEscape", [](PtyTerminal& terminal) { terminal.Send("\x1b"); }, 0},
        WaitEnding{"CtrlCIsAKey", [](PtyTerminal& terminal) { terminal.Send("\x03"); }, 0},
        WaitEnding{"CtrlZIsAKey", [](PtyTerminal& terminal) { terminal.Send("\x1a"); }, 0},
        // A stop request ends the run by its own signal, once the terminal
        // is given back.
        WaitEnding{"CtrlBackslashStops", [](PtyTerminal& terminal) { terminal.Send("\x1c"); },
                   -SIGQUIT},
        WaitEnding{"TerminateSignalStops", [](PtyTerminal& terminal) { terminal.Signal(SIGTERM); },
                   -SIGTERM},
        WaitEnding{"HangUpSignalStops", [](PtyTerminal& terminal) { terminal.Signal(SIGHUP); },
                   -SIGHUP}),
    [](const ::testing::TestParamInfo<WaitEnding>& info) { return std::string(info.param.name); });

TEST(TerminalRun, TheKeyboardIsRawWhileTheProgramRuns) {
  TemporaryFolder folder;
  PtyTerminal terminal(kProgram, {}, folder.Path());
  ASSERT_TRUE(terminal.WaitForText("Press a key..."));
  // The settings from before the start are the reference: the quit character must be kept and the
  // output flags left unchanged.
  const termios before = terminal.SettingsBeforeStart();
  const termios during = terminal.SettingsNow();
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | IEXTEN), 0u) << "no echo, no line editing";
  EXPECT_NE(during.c_lflag & ISIG, 0u) << "Ctrl+\\ still raises its signal";
  EXPECT_EQ(during.c_cc[VQUIT], before.c_cc[VQUIT]);
  EXPECT_EQ(during.c_cc[VINTR], _POSIX_VDISABLE) << "Ctrl+C is a key";
  EXPECT_EQ(during.c_cc[VSUSP], _POSIX_VDISABLE) << "Ctrl+Z is a key";
  EXPECT_EQ(during.c_iflag & (IXON | IXOFF | ICRNL), 0u) << "Ctrl+S, Ctrl+Q and Enter are keys";
  EXPECT_EQ(during.c_oflag, before.c_oflag) << "output is left as it was";
  terminal.Send("k");
  EXPECT_EQ(terminal.WaitForExit(), 0);
}

TEST(TerminalRun, TakesItsRowsFromTheTerminalAndClipsToItsWidth) {
  // 12 rows: the 16 rows of the usage screen scroll up by 4; 60 columns: the
  // introduction's longest line is cut.
  TemporaryFolder folder;
  // A terminal of 12 rows by 60 columns, smaller than the default 80x25.
  PtyTerminal terminal(kProgram, {}, folder.Path(), 12, 60);
  ASSERT_TRUE(terminal.WaitForText("Press a key..."));
  terminal.Send("k");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  const auto rows = testing::ScreenWith(UsageRows(false));
  for (int row = 1; row <= 12; ++row) {
    // Screen row 1 shows rows[4], since 4 rows scrolled off; screen row 12 gives index 15, beyond
    // the 15 rows, so it expects empty text.
    const auto index = static_cast<std::size_t>(row + 3);  // row 16 is the empty last one
    const std::string expected = index < rows.size() ? rows[index].substr(0, 60) : "";
    EXPECT_EQ(terminal.Screen().RowText(row), expected) << "row " << row;
    // Column 60, the last one, is black on every row: the background reaches the right edge even
    // where a line was cut.
    EXPECT_EQ(terminal.Screen().CellAt(row, 60).background, kBlack) << "row " << row;
  }
  // After the final line end scrolls the screen, the cursor sits in column 1 of the bottom row.
  EXPECT_EQ(terminal.Screen().Cursor(), (TerminalPosition{12, 1}));
}

}  // namespace
}  // namespace tileswap::end_to_end
