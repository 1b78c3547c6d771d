// Which cells of a screen a display must write to show it, given what the
// display shows already: the one comparison behind every display that keeps
// a copy of its screen.
#pragma once

#include <optional>
#include <vector>

#include "services/console/screen.h"

namespace tileswap::console {

// Whether a display that shows `shown` needs no write to show `wanted`.
using CellsMatch = bool (*)(const Cell& shown, const Cell& wanted);

// Cells match when character and attribute are the same.
bool SameCell(const Cell& shown, const Cell& wanted);

// A stretch of side-by-side cells of one row that need writing (1-based,
// both ends included).
struct ChangedRun {
  int row;
  int first_column;
  int last_column;
  friend bool operator==(const ChangedRun&, const ChangedRun&) = default;
};

// The changed cells of columns 1 to `columns` of `wanted`, in the longest
// runs they make, row by row from the top and left to right. With nothing
// `shown` yet every cell is a change.
std::vector<ChangedRun> ChangedRuns(const std::optional<Screen>& shown, const Screen& wanted,
                                    int columns, CellsMatch match);

}  // namespace tileswap::console
