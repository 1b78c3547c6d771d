// Which cells a display writes: the changed cells of each row in the
// longest runs they make, seen through the display's own idea of a match.
#include "services/console/screen_difference.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace tileswap::console {

// gtest finds this overload by argument-dependent lookup in the namespace of ChangedRun, so a
// failing comparison of run lists prints rows and column ranges instead of raw bytes.
void PrintTo(const ChangedRun& run, std::ostream* out) {
  *out << "row " << run.row << " columns " << run.first_column << "-" << run.last_column;
}

namespace {

// A small screen keeps every expected run list short enough to write out in full; rows and columns
// count from 1, so column kColumns is the last cell of a row.
constexpr int kColumns = 8;
constexpr int kRows = 3;

// Cells match when they hold the same character; colours do not count.
bool SameCharacter(const Cell& shown, const Cell& wanted) {
  // Passed as the match in the case where only a colour changes, so that a cell with the same
  // character but a new attribute counts as unchanged.
  return shown.character == wanted.character;
}

struct DifferenceCase {
  const char* name;
  // Applied to a copy of the shown screen, so only the cells it touches differ from what is shown.
  std::function<void(Screen&)> change;  // what the wanted screen changes
  // The column limit given to ChangedRuns; cells to the right of it are never reported.
  int columns;
  CellsMatch match;
  // Expected in order, top row first and left to right within a row.
  std::vector<ChangedRun> runs;
};

void PrintTo(const DifferenceCase& test, std::ostream* out) {
  *out << test.name;
}

void Put(Screen& screen, int row, int column, unsigned char character,
         Attribute attribute = kLightGreyOnBlack) {
  // With the default attribute, putting the same character that a cell already holds leaves the
  // cell exactly as it was.
  screen.At(row, column) = Cell{character, attribute};
}

class ScreenDifferenceTable : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(ScreenDifferenceTable, GivesTheRunsOfChangedCells) {
  const DifferenceCase& test = GetParam();
  Screen shown(kColumns, kRows);
  // The shown screen holds text of its own, so that a run must end where
  // the wanted screen agrees with it, not only where both are blank.
  for (int column = 1; column <= kColumns; ++column)
    Put(shown, 2, column, 'a');
  // Copying keeps the row of 'a' in the wanted screen too, so only what test.change writes can
  // differ.
  Screen wanted = shown;
  test.change(wanted);
  EXPECT_EQ(ChangedRuns(shown, wanted, test.columns, test.match), test.runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenDifferenceTable,
    ::testing::Values(
        DifferenceCase{"NothingChanged", [](Screen&) {}, kColumns, SameCell, {}},
        DifferenceCase{
            "OneCell", [](Screen& s) { Put(s, 2, 4, 'x'); }, kColumns, SameCell, {{2, 4, 4}}},
        DifferenceCase{"SideBySideCellsAreOneRun",
                       [](Screen& s) {
                         Put(s, 1, 1, 'x');
                         Put(s, 1, 2, 'y');
                         Put(s, 1, 3, 'z');
                       },
                       kColumns,
                       SameCell,
                       {{1, 1, 3}}},
        DifferenceCase{"AnUnchangedCellSplitsARun",
                       [](Screen& s) {
                         // Columns 2, 4 and 5 change while column 3 still matches, which gives the
                         // runs 2-2 and 4-5.
                         Put(s, 2, 2, 'x');
                         Put(s, 2, 4, 'y');
                         Put(s, 2, 5, 'z');
                       },
                       kColumns,
                       SameCell,
                       {{2, 2, 2}, {2, 4, 5}}},
        DifferenceCase{"RunsEndAtTheRowEnd",
                       [](Screen& s) {
                         // A run at the last column of row 1 and one at column 1 of row 2 stay
                         // apart, because runs never cross from one row to the next.
                         Put(s, 1, kColumns, 'x');
                         Put(s, 2, 1, 'y');
                       },
                       kColumns,
                       SameCell,
                       {{1, kColumns, kColumns}, {2, 1, 1}}},
        DifferenceCase{"RowsFromTheTop",
                       [](Screen& s) {
                         // Row 3 is changed first, yet its run comes after the run of row 1.
                         Put(s, 3, 1, 'x');
                         Put(s, 1, 5, 'y');
                       },
                       kColumns,
                       SameCell,
                       {{1, 5, 5}, {3, 1, 1}}},
        DifferenceCase{"AColourAloneIsAChange",
                       [](Screen& s) { Put(s, 2, 3, 'a', 0x4E); },
                       kColumns,
                       SameCell,
                       {{2, 3, 3}}},
        DifferenceCase{"TheDisplaysMatchDecides",
                       [](Screen& s) {
                         // Under SameCharacter this cell still holds 'a' and matches, so only
                         // column 6, whose character changes, makes a run.
                         Put(s, 2, 3, 'a', 0x4E);
                         Put(s, 2, 6, 'x', 0x4E);
                       },
                       kColumns,
                       SameCharacter,
                       {{2, 6, 6}}},
        DifferenceCase{"ColumnsRightOfTheLimitAreLeftOut",
                       [](Screen& s) {
                         // With a limit of 5 the run over columns 4 to 6 is cut to 4-5, and row
                         // 3's change at column 7 is dropped entirely.
                         Put(s, 1, 4, 'x');
                         Put(s, 1, 5, 'y');
                         Put(s, 1, 6, 'z');
                         Put(s, 3, 7, 'w');
                       },
                       5,
                       SameCell,
                       {{1, 4, 5}}},
        DifferenceCase{"ALimitWiderThanTheScreenIsTheScreen",
                       [](Screen& s) { Put(s, 3, kColumns, 'x'); },
                       kColumns + 20,
                       SameCell,
                       {{3, kColumns, kColumns}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no shown screen, each row becomes one run over every column up to the limit, whatever the
// wanted cells hold; a limit of 6 cuts each run to columns 1-6.
TEST(ScreenDifference, WithNothingShownEveryCellIsAChange) {
  Screen wanted(kColumns, kRows);
  Put(wanted, 2, 3, 'x');
  const std::vector<ChangedRun> every_cell = {{1, 1, kColumns}, {2, 1, kColumns}, {3, 1, kColumns}};
  EXPECT_EQ(ChangedRuns(std::nullopt, wanted, kColumns, SameCell), every_cell);
  const std::vector<ChangedRun> clipped = {{1, 1, 6}, {2, 1, 6}, {3, 1, 6}};
  EXPECT_EQ(ChangedRuns(std::nullopt, wanted, 6, SameCell), clipped);
}

}  // namespace
}  // namespace tileswap::console
