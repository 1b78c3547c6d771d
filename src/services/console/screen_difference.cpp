/*
 * Compares each cell of the wanted screen with the shown one and gathers the mismatches into runs.
 */
#include "services/console/screen_difference.h"

#include <algorithm>

namespace tileswap::console {

bool SameCell(const Cell& shown, const Cell& wanted) {
  return shown == wanted;
}

std::vector<ChangedRun> ChangedRuns(const std::optional<Screen>& shown, const Screen& wanted,
                                    int columns, CellsMatch match) {
  // Columns past the smaller of the two limits are never compared.
  const int last_column = std::min(columns, wanted.Columns());
  std::vector<ChangedRun> runs;
  for (int row = 1; row <= wanted.Rows(); ++row) {
    std::optional<ChangedRun> run;
    for (int column = 1; column <= last_column; ++column) {
      // A matching cell closes the open run; with nothing shown, no cell matches, so each row is
      // one run.
      if (shown && match(shown->At(row, column), wanted.At(row, column))) {
        if (run) runs.push_back(*run);
        run.reset();
      } else if (run) {
        run->last_column = column;
      } else {
        run = ChangedRun{row, column, column};
      }
    }
    // A run that reaches the last column is closed here, so runs never cross rows.
    if (run) runs.push_back(*run);
  }
  return runs;
}

}  // namespace tileswap::console
