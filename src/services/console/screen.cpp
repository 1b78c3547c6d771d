/*
 * Keeps the grid as one row-major vector and turns a 1-based row and column into an index in it.
 */
#include "services/console/screen.h"

#include <algorithm>
#include <cstddef>

namespace tileswap::console {

Screen::Screen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

Cell& Screen::At(int row, int column) {
  // On 80 columns, row 2, column 3 is index 1*80 + 2 = 82.
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

const Cell& Screen::At(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

void Screen::Fill(Attribute attribute) {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attribute});
}

void Screen::ScrollUp(Attribute fill) {
  const auto width = static_cast<std::ptrdiff_t>(columns_);
  // Moving all cells after the first row back by one width drops row 1; the last width cells are
  // then refilled.
  std::move(cells_.begin() + width, cells_.end(), cells_.begin());
  std::fill(cells_.end() - width, cells_.end(), Cell{' ', fill});
}

std::string Screen::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    text.push_back(static_cast<char>(At(row, column).character));
  }
  // An all-blank row gives npos, and npos + 1 wraps to 0, so the text becomes empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace tileswap::console
