// Which display, keyboard and rows a run gets from the facts of its standard
// input and output, TERM and NO_COLOR: a table of the runs a user makes.
#include "services/console/console_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tileswap::console {
namespace {

// The facts of a run at a colour terminal that is both standard input and
// standard output, 25 rows high; each case changes some of them.
ConsoleFacts AtOwnTerminal() {
  // no_color is left at its default here; the NoColor cases set it, and
  // NoColorEmptyKeepsTheColours shows that an empty value counts the same as this default.
  ConsoleFacts facts;
  facts.input_terminal = true;
  facts.output_terminal = true;
  facts.same_terminal = true;
  facts.term_names_the_display = true;
  facts.term = "xterm-256color";
  facts.rows = 25;
  return facts;
}

// The expected choice reads as rendering, key source, rows; the whole of it is compared with ==
// against what ChooseConsole gives for the facts.
struct ChoiceCase {
  const char* name;
  ConsoleFacts facts;
  ConsoleChoice choice;
};

// Lets gtest name a failing case instead of printing its facts.
void PrintTo(const ChoiceCase& test, std::ostream* out) {
  *out << test.name;
}

// Takes the facts by value, so each case changes only its own copy of the base run; the table's
// captureless lambdas convert to this function pointer.
ConsoleFacts With(ConsoleFacts facts, void (*change)(ConsoleFacts&)) {
  change(facts);
  return facts;
}

class ConsoleChoices : public ::testing::TestWithParam<ChoiceCase> {};

// ChooseConsole depends on nothing but the facts it is handed, so one call per row checks the
// whole choice.
TEST_P(ConsoleChoices, FollowFromTheFacts) {
  EXPECT_EQ(ChooseConsole(GetParam().facts), GetParam().choice);
}

using enum Rendering;
using enum KeySource;

// Output that is not a terminal gives Plain with no key source at all. Input that is not the
// output's terminal gives Bytes keys. TERM dumb, unset or empty gives Plain unless
// term_names_the_display is false. A non-empty NO_COLOR turns Colour into NoColour but leaves
// Plain as it is. Rows of 0 fall back to 25; one row gives Plain at 25 rows, while two rows are
// kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Facts, ConsoleChoices,
    ::testing::Values(ChoiceCase{"OwnTerminal", AtOwnTerminal(), {Colour, Terminal, 25}},
                      ChoiceCase{"OwnTerminalOf40Rows",
                                 With(AtOwnTerminal(), [](ConsoleFacts& f) { f.rows = 40; }),
                                 {Colour, Terminal, 40}},
                      ChoiceCase{"RowsUnreported",
                                 With(AtOwnTerminal(), [](ConsoleFacts& f) { f.rows = 0; }),
                                 {Colour, Terminal, 25}},
                      ChoiceCase{"OutputIntoAPipeInputFromTheTerminal",
                                 With(AtOwnTerminal(),
                                      [](ConsoleFacts& f) {
                                        // The input is still the terminal, yet with output to a
                                        // pipe the choice takes no keys from it.
                                        f.output_terminal = false;
                                        f.same_terminal = false;
                                        f.rows = 0;
                                      }),
                                 {Plain, None, 25}},
                      ChoiceCase{"PipesBothWays",
                                 With(AtOwnTerminal(),
                                      [](ConsoleFacts& f) {
                                        // Rows are 0 here as well, since no terminal reports them;
                                        // the result matches the pipe-out case.
                                        f.input_terminal = false;
                                        f.output_terminal = false;
                                        f.same_terminal = false;
                                        f.rows = 0;
                                      }),
                                 {Plain, None, 25}},
                      ChoiceCase{"InputFromAPipeOutputToTheTerminal",
                                 With(AtOwnTerminal(),
                                      [](ConsoleFacts& f) {
                                        // The display keeps its colour; only the keys switch to
                                        // Bytes, because input and output are no longer the same
                                        // terminal.
                                        f.input_terminal = false;
                                        f.same_terminal = false;
                                      }),
                                 {Colour, Bytes, 25}},
                      ChoiceCase{
                          "InputFromAnotherTerminal",
                          With(AtOwnTerminal(), [](ConsoleFacts& f) { f.same_terminal = false; }),
                          {Colour, Bytes, 25}},
                      ChoiceCase{"DumbTerminal",
                                 With(AtOwnTerminal(), [](ConsoleFacts& f) { f.term = "dumb"; }),
                                 {Plain, Terminal, 25}},
                      ChoiceCase{"TermUnset",
                                 With(AtOwnTerminal(), [](ConsoleFacts& f) { f.term.reset(); }),
                                 {Plain, Terminal, 25}},
                      ChoiceCase{"TermEmpty",
                                 With(AtOwnTerminal(), [](ConsoleFacts& f) { f.term = ""; }),
                                 {Plain, Terminal, 25}},
                      ChoiceCase{"DumbTerminalReadFromAPipe",
                                 With(AtOwnTerminal(),
                                      [](ConsoleFacts& f) {
                                        // Rendering and key source are chosen apart: TERM gives
                                        // Plain and the piped input gives Bytes, in the same run.
                                        f.term = "dumb";
                                        f.input_terminal = false;
                                        f.same_terminal = false;
                                      }),
                                 {Plain, Bytes, 25}},
                      ChoiceCase{"ConsoleThatTakesNoNoticeOfTerm",
                                 With(AtOwnTerminal(),
                                      [](ConsoleFacts& f) {
                                        // Resetting TERM as well shows that an unset TERM forces
                                        // Plain only when TERM names the display.
                                        f.term_names_the_display = false;
                                        f.term.reset();
                                      }),
                                 {Colour, Terminal, 25}},
                      ChoiceCase{"NoColor",
                                 With(AtOwnTerminal(), [](ConsoleFacts& f) { f.no_color = "1"; }),
                                 {NoColour, Terminal, 25}},
                      ChoiceCase{"NoColorEmptyKeepsTheColours",
                                 With(AtOwnTerminal(), [](ConsoleFacts& f) { f.no_color = ""; }),
                                 {Colour, Terminal, 25}},
                      ChoiceCase{"NoColorOnADumbTerminal",
                                 With(AtOwnTerminal(),
                                      [](ConsoleFacts& f) {
                                        // Dumb outranks NO_COLOR: the result is Plain, not
                                        // NoColour.
                                        f.no_color = "1";
                                        f.term = "dumb";
                                      }),
                                 {Plain, Terminal, 25}},
                      ChoiceCase{"NoColorIntoAPipe",
                                 With(AtOwnTerminal(),
                                      [](ConsoleFacts& f) {
                                        // Output to a pipe is Plain whatever NO_COLOR says, and it
                                        // takes no keys.
                                        f.no_color = "1";
                                        f.output_terminal = false;
                                        f.same_terminal = false;
                                      }),
                                 {Plain, None, 25}},
                      ChoiceCase{"OneRow",
                                 With(AtOwnTerminal(), [](ConsoleFacts& f) { f.rows = 1; }),
                                 {Plain, Terminal, 25}},
                      ChoiceCase{"TwoRows",
                                 With(AtOwnTerminal(), [](ConsoleFacts& f) { f.rows = 2; }),
                                 {Colour, Terminal, 2}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::console
