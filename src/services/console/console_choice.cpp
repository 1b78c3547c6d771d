#include "services/console/console_choice.h"

#include "services/console/console_platform.h"

namespace tileswap::console {

namespace {

// The program's screens need a second row: the title fills the first, and
// the label is placed on the second.
constexpr int kFewestRowsOnScreen = 2;

bool PlainTerminal(const ConsoleFacts& facts) {
  if (!facts.term_names_the_display) return false;
  return !facts.term || facts.term->empty() || *facts.term == "dumb";
}

}  // namespace

ConsoleChoice ChooseConsole(const ConsoleFacts& facts) {
  // Output into a pipe or a file: nobody looks at a screen that could ask
  // for a key, and a terminal on standard input is somebody else's.
  if (!facts.output_terminal) return {Rendering::Plain, KeySource::None, kRowsWhenUnreported};

  KeySource keys = KeySource::Bytes;
  if (facts.input_terminal && facts.same_terminal) keys = KeySource::Terminal;

  const bool too_small = facts.rows > 0 && facts.rows < kFewestRowsOnScreen;
  if (PlainTerminal(facts) || too_small) return {Rendering::Plain, keys, kRowsWhenUnreported};

  const int rows = facts.rows > 0 ? facts.rows : kRowsWhenUnreported;
  const bool no_colour = facts.no_color && !facts.no_color->empty();
  return {no_colour ? Rendering::NoColour : Rendering::Colour, keys, rows};
}

}  // namespace tileswap::console
