// The console's cells: what the program wants shown, independent of any
// terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tileswap::console {

// The colour byte of a cell: bits 0-3 foreground, bits 4-6 background,
// bit 7 blink.
using Attribute = std::uint8_t;

inline constexpr Attribute kLightGreyOnBlack = 0x07;

constexpr int Foreground(Attribute a) {
  return a & 0x0F;
}
constexpr int Background(Attribute a) {
  return (a >> 4) & 0x07;
}
constexpr bool Blinks(Attribute a) {
  return (a & 0x80) != 0;
}

struct Cell {
  unsigned char character = ' ';
  Attribute attribute = kLightGreyOnBlack;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The console's cursor. Column 0 is the wrap-pending state: the last
// character written filled the bottom row's last column and the scroll that
// follows it has not happened yet.
struct Cursor {
  int row = 1;
  int column = 1;
  bool WrapPending() const { return column == 0; }
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

// A grid of `columns` x `rows` cells, addressed 1-based, row first.
class Screen {
 public:
  Screen(int columns, int rows);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  Cell& At(int row, int column);
  const Cell& At(int row, int column) const;

  // Every cell of the grid becomes a blank in `attribute`.
  void Fill(Attribute attribute);
  // Rows 2.. move up by one; the bottom row becomes blanks in `fill`.
  void ScrollUp(Attribute fill);
  // The characters of a row with trailing blanks removed.
  std::string RowText(int row) const;

  friend bool operator==(const Screen&, const Screen&) = default;

 private:
  int columns_;
  int rows_;
  std::vector<Cell> cells_;
};

}  // namespace tileswap::console
