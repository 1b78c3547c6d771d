// The program's screens as the tests expect them, written out once: the
// title and introduction, the usage text, the operations' lines and the
// closing lines, each row without trailing blanks.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace tileswap::testing {

using Rows = std::vector<std::string>;

// Rows 1 to 7: the title, the edition label, the introduction, blank rows.
const Rows& IntroductionRows();
// "Type:", the two usage lines and the blank line after them.
const Rows& UsageLines();
// The closing lines, from their blank first line to "Press a key...".
const Rows& ClosingLines();

const Rows& AddLinesWithBackupStage();
const Rows& AddLinesWithoutBackupStage();
const Rows& RestoreLines();

// The whole screen from row 1 for `lines` printed from row 8.
Rows ScreenWith(const Rows& lines_from_row_8);
// `lines` followed by the closing lines.
Rows WithClosing(const Rows& lines);

// 1996-04-19 13:30:30 in the local time zone (TZ as it is now), found with
// the C library alone.
std::time_t FrozenLocalInstant();

}  // namespace tileswap::testing
