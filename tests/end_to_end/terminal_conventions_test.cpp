// The built program in a pseudo-terminal under the conventions of Unix
// terminals: a TERM that names no terminal able to show control sequences,
// NO_COLOR, and a terminal too small for the program's screens.
#include <gtest/gtest.h>
#include <termios.h>

#include <ostream>
#include <string>
#include <vector>

#include "end_to_end/game_folder.h"
#include "end_to_end/run_support.h"
#include "support/pty_terminal.h"

namespace tileswap::end_to_end {
namespace {

using tileswap::testing::EnvironmentChanges;
using tileswap::testing::PtyTerminal;
using tileswap::testing::TerminalCell;
using tileswap::testing::TerminalPosition;

// The rows as a terminal receives plain lines: its output setting turns
// each line feed into a carriage return and a line feed.
std::string TerminalLines(const std::vector<std::string>& rows) {
  // Every row, the last included, gets "\r\n", so an empty row contributes just "\r\n".
  std::string text;
  for (const auto& row : rows)
    text += row + "\r\n";
  return text;
}

// One plain-terminal setting: the environment changes for the run and the terminal's height, which
// is 1 in the OneRowOnly case and 25 in all others.
struct PlainTerminalCase {
  const char* name;
  EnvironmentChanges environment;
  int rows;
};

// Lets gtest name a failing case by its name instead of printing its fields.
void PrintTo(const PlainTerminalCase& test, std::ostream* out) {
  *out << test.name;
}

class PlainTerminals : public ::testing::TestWithParam<PlainTerminalCase> {};

// Runs "?" on an 80-column terminal and expects the whole usage screen as bare lines, with no
// escape byte at all. The program must still put the terminal in raw mode for the key wait and
// give the settings back at exit.
TEST_P(PlainTerminals, GetPlainLinesAndStillWaitForTheKeyInRawMode) {
  const PlainTerminalCase& test = GetParam();
  TemporaryFolder folder;
  PtyTerminal terminal(kProgram, {"?"}, folder.Path(), test.rows, 80,
                       testing::ErrorOutput::OnTheTerminal, PtyTerminal::Start::Alone,
                       test.environment);
  const std::string text = TerminalLines(testing::ScreenWith(UsageRows(false)));
  ASSERT_TRUE(terminal.WaitForOutput("Press a key...")) << terminal.Output();
  // The terminal is the run's own: the key is awaited, unechoed.
  const termios during = terminal.SettingsNow();
  // Both ECHO and ICANON are cleared: the key is read without waiting for Enter and is not echoed.
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);

  terminal.Send("k");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(terminal.Output(), text);
  // No ESC byte in the output means that no colour, cursor movement or other control sequence was
  // written.
  EXPECT_EQ(terminal.Output().find('\x1b'), std::string::npos);
  EXPECT_TRUE(
      tileswap::testing::SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
}

INSTANTIATE_TEST_SUITE_P(
    Conventions, PlainTerminals,
    ::testing::Values(PlainTerminalCase{"TermDumb", {{"TERM", "dumb"}}, 25},
                      PlainTerminalCase{"TermUnset", {{"TERM", std::nullopt}}, 25},
                      PlainTerminalCase{"TermEmpty", {{"TERM", ""}}, 25},
                      PlainTerminalCase{
                          "TermDumbAndNoColor", {{"TERM", "dumb"}, {"NO_COLOR", "1"}}, 25},
                      PlainTerminalCase{"OneRowOnly", {}, 1}),
    [](const ::testing::TestParamInfo<PlainTerminalCase>& info) {
      return std::string(info.param.name);
    });

// What a run left on the terminal once every byte has arrived: the text of
// every row (those that scrolled off first), the cursor, every cell. (At the
// key wait itself the last line end may still be on its way.)
struct RunSeen {
  // Stays false when the prompt never appeared; the other fields then keep their defaults, so
  // status stays -1.
  bool waited = false;
  std::vector<std::string> rows_at_the_end;
  TerminalPosition cursor_at_the_end;
  int status = -1;
  std::string output;
  std::vector<TerminalCell> cells;
};

// Builds the text of every row the run produced, the scrolled-off rows before the visible ones,
// each with its trailing blanks trimmed.
std::vector<std::string> RowTexts(const tileswap::testing::TerminalEmulator& screen) {
  std::vector<std::string> rows;
  for (const auto& row : screen.ScrolledOff()) {
    std::string text;
    for (const TerminalCell& cell : row)
      text += static_cast<char>(cell.character);
    // erase returns the string itself, so the trimmed text is what gets pushed; an all-blank row
    // becomes empty because npos + 1 wraps to 0.
    rows.push_back(text.erase(text.find_last_not_of(' ') + 1));
  }
  for (int row = 1; row <= screen.Rows(); ++row)
    rows.push_back(screen.RowText(row));
  return rows;
}

RunSeen RunAndLook(const std::vector<std::string>& arguments, bool game_files,
                   const EnvironmentChanges& environment) {
  GameFolder folder;
  if (game_files) {
    // The archive is 100 bytes longer than the region's end, and TILESWAP.DA1 is exactly one
    // region long, so the add has both files to work on; the two use different pattern seeds.
    folder.Write("DUKE3D.GRP", PatternBytes(kRegionEnd + 100, 1));
    folder.Write("TILESWAP.DA1", PatternBytes(kRegionLength, 2));
  }
  PtyTerminal terminal(kProgram, arguments, folder.Path(), 25, 80,
                       testing::ErrorOutput::OnTheTerminal, PtyTerminal::Start::Alone, environment);
  RunSeen seen;
  // Without the prompt no key is sent, and the result comes back with waited still false.
  if (!terminal.WaitForText("Press a key...")) return seen;
  seen.waited = true;
  terminal.Send("k");
  seen.status = terminal.WaitForExit();
  // These are read only after the exit, so every byte the run wrote has reached the emulator.
  seen.rows_at_the_end = RowTexts(terminal.Screen());
  seen.cursor_at_the_end = terminal.Screen().Cursor();
  seen.output = terminal.Output();
  for (int row = 1; row <= terminal.Screen().Rows(); ++row) {
    for (int column = 1; column <= terminal.Screen().Columns(); ++column)
      seen.cells.push_back(terminal.Screen().CellAt(row, column));
  }
  return seen;
}

// The parameters of every colour selection (CSI ... m) in `bytes`.
std::vector<std::string> SgrParameters(const std::string& bytes) {
  std::vector<std::string> parameters;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    // The parameters run up to the first byte that is not a digit, ';' or '?'. Only when that byte
    // is 'm' is the sequence a colour selection, so a sequence such as "\x1b[?25l" is skipped.
    const std::size_t end = bytes.find_first_not_of("0123456789;?", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    // "\x1b[0;5m" gives the list "0;5", which splits into "0" and "5"; "\x1b[m" gives a single
    // empty parameter.
    const std::string list = bytes.substr(at + 2, end - at - 2);
    std::size_t start = 0;
    for (;;) {
      const std::size_t semicolon = list.find(';', start);
      // When no semicolon is left, substr with npos takes the rest of the list.
      parameters.push_back(list.substr(start, semicolon - start));
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
  }
  return parameters;
}

struct ColourlessCase {
  const char* name;
  std::vector<std::string> arguments;
  bool game_files;
};

void PrintTo(const ColourlessCase& test, std::ostream* out) {
  *out << test.name;
}

class NoColor : public ::testing::TestWithParam<ColourlessCase> {};

TEST_P(NoColor, ShowsTheSameScreenAndCursorWithoutAnyColour) {
  const ColourlessCase& test = GetParam();
  // The two runs differ only in NO_COLOR, so any difference in rows, cursor or status comes from
  // it.
  const RunSeen coloured = RunAndLook(test.arguments, test.game_files, {});
  const RunSeen colourless = RunAndLook(test.arguments, test.game_files, {{"NO_COLOR", "1"}});
  ASSERT_TRUE(coloured.waited) << "no key wait in colours";
  ASSERT_TRUE(colourless.waited) << "no key wait without colours";

  EXPECT_EQ(colourless.rows_at_the_end, coloured.rows_at_the_end);
  EXPECT_EQ(colourless.cursor_at_the_end, coloured.cursor_at_the_end);
  EXPECT_EQ(colourless.status, coloured.status);

  for (const std::string& parameter : SgrParameters(colourless.output)) {
    // Without colour, only a reset (empty or "0") or blink ("5") may appear; any colour number
    // fails.
    EXPECT_TRUE(parameter.empty() || parameter == "0" || parameter == "5")
        << "colour parameter " << parameter;
  }
  for (const TerminalCell& cell : colourless.cells) {
    // Every cell must keep the emulator's default colour, -1; no palette index may be set.
    ASSERT_EQ(cell.foreground, -1) << "a cell not in the terminal's own colours";
    ASSERT_EQ(cell.background, -1) << "a cell not in the terminal's own colours";
  }
  // The coloured run did use colours: the comparison means something.
  bool any_colour = false;
  for (const std::string& parameter : SgrParameters(coloured.output))
    any_colour =
        any_colour || (parameter.size() == 2 && parameter[0] >= '3' && parameter[0] <= '4');
  EXPECT_TRUE(any_colour);
}

INSTANTIATE_TEST_SUITE_P(Runs, NoColor,
                         ::testing::Values(ColourlessCase{"Usage", {"?"}, false},
                                           ColourlessCase{"AddThatScrolls", {"A"}, true}),
                         [](const ::testing::TestParamInfo<ColourlessCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(NoColor, WhenEmptyLeavesTheColoursOn) {
  // NO_COLOR set to an empty string must still leave colour selections in the output.
  const RunSeen seen = RunAndLook({"?"}, false, {{"NO_COLOR", ""}});
  bool any_colour = false;
  for (const std::string& parameter : SgrParameters(seen.output))
    any_colour =
        any_colour || (parameter.size() == 2 && parameter[0] >= '3' && parameter[0] <= '4');
  EXPECT_TRUE(any_colour);
}

}  // namespace
}  // namespace tileswap::end_to_end
