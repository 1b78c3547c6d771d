/*
 * Checks an emulated terminal's screen against the program's expected rows, cell by cell: first a
 * row's text, then each cell's background, then the foreground and blink of each non-blank cell.
 * ExpectProgramScreen stops the test at the first mismatch through gtest assertions.
 * ProgramScreenDifference instead returns a description of the first mismatch, or an empty string,
 * so a caller can retry or report it. Snapshot captures every cell row by row, and SameCells
 * compares two such captures field by field.
 */
#include "end_to_end/terminal_checks.h"

#include <gtest/gtest.h>

namespace tileswap::end_to_end {

using testing::TerminalCell;
using testing::TerminalEmulator;

namespace {
std::string Where(int row, int column) {
  return "row " + std::to_string(row) + " column " + std::to_string(column);
}
}  // namespace

void ExpectProgramScreen(const TerminalEmulator& screen, const std::vector<std::string>& rows,
                         int scrolled_off) {
  for (int row = 1; row <= screen.Rows(); ++row) {
    // With scrolled_off 4, screen row 1 shows program row 5, which is rows[4]; screen rows past
    // the end of rows expect empty text.
    const int program_row = row + scrolled_off;
    const std::size_t index = static_cast<std::size_t>(program_row - 1);
    ASSERT_EQ(screen.RowText(row), index < rows.size() ? rows[index] : "") << "row " << row;
    for (int column = 1; column <= screen.Columns(); ++column) {
      const TerminalCell cell = screen.CellAt(row, column);
      const bool title = program_row == 1;
      ASSERT_EQ(cell.background, title ? kRed : kBlack) << Where(row, column);
      if (cell.character == U' ') continue;
      // Only columns 69 to 79 of program row 2 expect light green; blanks are skipped just above,
      // so only the label's visible letters are checked.
      const bool label = program_row == 2 && column >= 69 && column <= 79;
      const int foreground = title ? kYellow : label ? kLightGreen : kLightGrey;
      ASSERT_EQ(cell.foreground, foreground) << Where(row, column);
      ASSERT_FALSE(cell.blink) << Where(row, column);
    }
  }
}

std::string ProgramScreenDifference(const TerminalEmulator& screen,
                                    const std::vector<std::string>& rows, int first_row) {
  for (int row = 1; row <= screen.Rows(); ++row) {
    // With first_row 5, screen row 1 shows program row 5, which is rows[4]; first_row 1 lines them
    // up one to one.
    const int program_row = row + first_row - 1;
    const std::size_t index = static_cast<std::size_t>(program_row - 1);
    std::string text = index < rows.size() ? rows[index] : "";
    text = text.substr(0, static_cast<std::size_t>(screen.Columns()));
    // Trailing blanks are cut so the expected text ends at its last non-blank; for an all-blank
    // row find_last_not_of gives npos, npos + 1 wraps to 0, and the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    if (screen.RowText(row) != text)
      return "row " + std::to_string(row) + ": " + screen.RowText(row);
    for (int column = 1; column <= screen.Columns(); ++column) {
      const TerminalCell cell = screen.CellAt(row, column);
      // The red background is expected only up to column 80, so on a wider terminal the title
      // row's cells beyond it must be black.
      const bool title = program_row == 1 && column <= 80;
      if (cell.background != (title ? kRed : kBlack)) return Where(row, column) + ": background";
      if (cell.character == U' ') continue;
      const bool label = program_row == 2 && column >= 69 && column <= 79;
      const int foreground = title ? kYellow : label ? kLightGreen : kLightGrey;
      if (cell.foreground != foreground || cell.blink) return Where(row, column) + ": foreground";
    }
  }
  return "";
}

std::vector<TerminalCell> Snapshot(const TerminalEmulator& screen) {
  std::vector<TerminalCell> cells;
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int column = 1; column <= screen.Columns(); ++column) {
      // Row-major order, so two snapshots of screens of the same size line up index by index.
      cells.push_back(screen.CellAt(row, column));
    }
  }
  return cells;
}

bool SameCells(const std::vector<TerminalCell>& a, const std::vector<TerminalCell>& b) {
  // Screens of different sizes never count as the same.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].character != b[i].character || a[i].foreground != b[i].foreground ||
        a[i].background != b[i].background || a[i].blink != b[i].blink) {
      return false;
    }
  }
  return true;
}

}  // namespace tileswap::end_to_end
