/*
 * Builds the screens the tests compare against. Each fixed listing is a function-local static,
 * made on its first call and then shared by reference. ScreenWith copies the introduction rows and
 * puts a listing after them; WithClosing appends the closing lines to a copy.
 */
#include "support/expected_screens.h"

#include "front/program_flow.h"

namespace tileswap::testing {

namespace {
// One row shared by the backup, writing and restoring listings, so changing it changes all of
// them.
const std::string kBar = "[.......................]";

std::string TitleRow() {
  const std::string_view title = front::kTitleLine;
  // Trailing blanks are cut because expected rows carry none; a title of blanks only gives an
  // empty row, since npos plus one wraps to 0.
  return std::string(title.substr(0, title.find_last_not_of(' ') + 1));
}
}  // namespace

const Rows& IntroductionRows() {
  static const Rows rows = {
      TitleRow(),
      std::string(68, ' ') + "WEB EDITION",
      "",
      "This Utility will replace (and restore) the TROOPERS",
      "of DUKE NUKEM 3D V1.3d (Full Version) with IMPS from good old DOOM.",
      "It will NOT work with the shareware version!",
      "",
  };
  return rows;
}

const Rows& UsageLines() {
  static const Rows rows = {
      "Type:",
      "       \"TILESWAP A\"   to add the IMPS to DUKE3D",
      "       \"TILESWAP R\"   to restore the TROOPERS of DUKE3D",
      "",
  };
  return rows;
}

const Rows& ClosingLines() {
  static const Rows rows = {
      "",
      "Please read TILESWAP.TXT (if you haven't yet)",
      "",
      "Press a key...",
  };
  return rows;
}

const Rows& AddLinesWithBackupStage() {
  static const Rows rows = {
      "ADDING THE IMPS TO DUKE3D!",
      "",
      "Saving TROOPER bitmap data into TILESWAP.DA2",
      "Don't delete that file if you want to be able",
      "to restore the TROOPER-data!",
      kBar,
      "",
      "Writing the IMP-bitmap-data into DUKE3D.GRP",
      kBar,
      "",
      "The IMPS have been added!",
      "",
      "Type DUKE3D to kill'em.",
      "Type TILESWAP R to restore the TROOPER.",
  };
  return rows;
}

const Rows& AddLinesWithoutBackupStage() {
  static const Rows rows = {
      "ADDING THE IMPS TO DUKE3D!",
      "",
      "Writing the IMP-bitmap-data into DUKE3D.GRP",
      kBar,
      "",
      "The IMPS have been added!",
      "",
      "Type DUKE3D to kill'em.",
      "Type TILESWAP R to restore the TROOPER.",
  };
  return rows;
}

const Rows& RestoreLines() {
  static const Rows rows = {
      "RESTORING THE DUKE3D-TROOPER",
      "",
      "Restoring the TROOPER-bitmap-data in DUKE3D.GRP",
      kBar,
      "",
      "The DUKE3D-TROOPER has been restored.",
      "",
      "Type TILESWAP A to add the IMPS again.",
  };
  return rows;
}

Rows ScreenWith(const Rows& lines_from_row_8) {
  Rows rows = IntroductionRows();
  // IntroductionRows holds seven rows, so the first appended line lands on row 8.
  rows.insert(rows.end(), lines_from_row_8.begin(), lines_from_row_8.end());
  return rows;
}

Rows WithClosing(const Rows& lines) {
  Rows rows = lines;
  rows.insert(rows.end(), ClosingLines().begin(), ClosingLines().end());
  return rows;
}

std::time_t FrozenLocalInstant() {
  // tm_year counts years from 1900 and tm_mon months from 0; the empty braces zero every field not
  // set below.
  std::tm frozen{};
  frozen.tm_year = 96;
  frozen.tm_mon = 3;
  frozen.tm_mday = 19;
  frozen.tm_hour = 13;
  frozen.tm_min = 30;
  frozen.tm_sec = 30;
  // -1 lets mktime decide whether daylight saving applies, so the same wall-clock time is found
  // under any TZ.
  frozen.tm_isdst = -1;
  return std::mktime(&frozen);
}

}  // namespace tileswap::testing
