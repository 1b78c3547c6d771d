// Which display and which keyboard a run gets, decided from what the
// platform tells of standard input and output and of the environment. A
// terminal is the program's own only when it is both standard input and
// standard output; only such a terminal is ever switched to raw keys, and
// only a run that owns or shows a terminal waits for its key.
#pragma once

#include <optional>
#include <string_view>

#include "services/console/display.h"

namespace tileswap::console {

struct ConsoleFacts {
  bool input_terminal = false;   // standard input is a terminal (a console)
  bool output_terminal = false;  // standard output is one
  bool same_terminal = false;    // ... and both are the same device
  // The display speaks in control sequences whose dialect TERM names (a
  // Unix terminal); a console drawn cell by cell takes no notice of TERM.
  bool term_names_the_display = false;
  std::optional<std::string_view> term;      // nothing when TERM is unset
  std::optional<std::string_view> no_color;  // nothing when NO_COLOR is unset
  int rows = 0;                              // the terminal's rows; 0 when unreported
};

enum class Rendering {
  Plain,     // lines of text, no control byte: a pipe, a file, a dumb terminal
  Colour,    // the terminal's cells in their colours
  NoColour,  // the same cells, cursor and layout without any colour
};

enum class KeySource {
  None,      // the key is given at once and nothing is read
  Terminal,  // raw keys from the program's own terminal
  Bytes,     // standard input as it comes, one byte a key; its end is a key
};

struct ConsoleChoice {
  Rendering rendering;
  KeySource keys;
  int rows;  // the console model's rows for the run
  friend bool operator==(const ConsoleChoice&, const ConsoleChoice&) = default;
};

ConsoleChoice ChooseConsole(const ConsoleFacts& facts);

// The colours of a display that keeps cells, for `rendering`.
constexpr Colours ColoursOf(Rendering rendering) {
  return rendering == Rendering::NoColour ? Colours::LeftOut : Colours::Shown;
}

}  // namespace tileswap::console
