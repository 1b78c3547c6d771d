// What a complete add costs on a terminal: runs "tileswap A" in an 80x25
// pseudo-terminal, lets it reach its key wait, presses a key, and prints the
// bytes the program sent against the characters the run showed.
//
// Usage: terminal_bytes PROGRAM FOLDER, FOLDER a game folder (the backup is
// made when it has none). Prints "bytes=N visible=M nonblank=B text=T": N
// every byte sent up to the exit; M the cells the run showed that are not
// empty black cells (a character other than a blank, or a blank in a colour:
// the title bar), the rows that scrolled off the top included; B only the
// characters other than blanks of the final screen; T the characters of the
// final screen's rows, each up to its last visible one, inner blanks included.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

#include "support/pty_terminal.h"

namespace {

using tileswap::testing::PtyTerminal;
using tileswap::testing::TerminalEmulator;

using tileswap::testing::TerminalCell;

struct ScreenCount {
  int visible = 0;
  int nonblank = 0;
  int text = 0;
};

// A cell the user can see: a character, or a blank on a coloured ground.
bool Visible(const TerminalCell& cell) {
  return cell.character != U' ' || (cell.background != 0 && cell.background != -1);
}

ScreenCount CountCells(const TerminalEmulator& screen) {
  ScreenCount count;
  for (const auto& row : screen.ScrolledOff()) {
    for (const TerminalCell& cell : row)
      count.visible += Visible(cell) ? 1 : 0;
  }
  for (int row = 1; row <= screen.Rows(); ++row) {
    int row_end = 0;
    for (int column = 1; column <= screen.Columns(); ++column) {
      const TerminalCell cell = screen.CellAt(row, column);
      if (Visible(cell)) ++count.visible;
      if (cell.character == U' ') continue;
      ++count.nonblank;
      row_end = column;
    }
    count.text += row_end;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: terminal_bytes PROGRAM FOLDER\n";
    return 2;
  }
  try {
    PtyTerminal terminal(std::filesystem::absolute(argv[1]), {"A"}, argv[2]);
    if (!terminal.WaitForText("Press a key...")) {
      std::cerr << "terminal_bytes: the run ended before its key wait:\n"
                << terminal.Screen().ScreenText();
      return 1;
    }
    terminal.Send(" ");
    const int status = terminal.WaitForExit();
    if (status != 0) {
      std::cerr << "terminal_bytes: the run ended with status " << status << "\n";
      return 1;
    }
    // Counted once every byte has arrived: the prompt can show before the
    // line end that scrolls the title away, and the key changes no cell.
    const ScreenCount count = CountCells(terminal.Screen());
    std::cout << "bytes=" << terminal.Output().size() << " visible=" << count.visible
              << " nonblank=" << count.nonblank << " text=" << count.text << "\n";
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << "terminal_bytes: " << failure.what() << "\n";
    return 1;
  }
}
