// The line on standard error: the meaning of every error number, and each
// part of the line there only when the failure has it.
#include "front/error_line.h"

#include <gtest/gtest.h>

#include <string>

#include "patch/call_sites.h"

namespace tileswap::front {
namespace {

struct MeaningCase {
  int number;
  const char* meaning;
};

// The failure carries no file details, and site 203 adds no stage words, so nothing follows the
// parenthesis. For example, 61 gives "tileswap: error 61 (disk full)".
TEST(ErrorLineMeaning, EveryNumberThatTheServicesRaiseHasItsOwnWords) {
  const MeaningCase cases[] = {
      {5, "argument out of range"},
      {7, "out of memory"},
      {15, "bad read count"},
      {27, "out of paper"},
      {51, "invalid request"},
      {52, "channel not open"},
      {53, "file not found"},
      {55, "channel already open"},
      {57, "device failure"},
      {61, "disk full"},
      {63, "negative position"},
      {64, "bad file name"},
      {67, "too many open files"},
      {68, "no such drive"},
      {70, "write-protected or locked"},
      {71, "drive not ready"},
      {72, "disk error"},
      {74, "not the same device"},
      {75, "access denied"},
      {76, "path not found"},
      {241, "system memory damaged"},
  };
  for (const MeaningCase& test : cases) {
    EXPECT_EQ(MeaningOf(test.number), test.meaning) << test.number;
    EXPECT_EQ(ErrorLine(ServiceFailure{test.number, CallSite{203}}),
              "tileswap: error " + std::to_string(test.number) + " (" + test.meaning + ")");
  }
}

TEST(ErrorLineMeaning, ANumberNoServiceRaisesStandsAlone) {
  // Zero, and numbers next to listed ones (6, 60, 62), have no meaning. ErrorLine then drops the
  // parentheses as well as the words.
  for (const int number : {0, 1, 6, 60, 62, 255}) {
    EXPECT_EQ(MeaningOf(number), "") << number;
    EXPECT_EQ(ErrorLine(ServiceFailure{number, CallSite{203}}),
              "tileswap: error " + std::to_string(number))
        << number;
  }
}

struct LineCase {
  const char* name;
  ServiceFailure failure;
  const char* line;
};

TEST(ErrorLine, HoldsWhatTheFailureHasAndLeavesOutTheRest) {
  // The parts come in a fixed order: the number and its meaning, the action, the file, the site's
  // purpose, and then ": " with the system's message. Each part is left out when it is empty. For
  // example, "a file without an action" gives "(negative position) DUKE3D.GRP for the patch", and
  // CallSite{101} or {999} contributes no purpose.
  const LineCase cases[] = {
      {"everything",
       {75, patch::site::kBackupOpenBackup, {"TILESWAP.DA2", "creating", "Permission denied"}},
       "tileswap: error 75 (access denied) creating TILESWAP.DA2 for the backup: Permission "
       "denied"},
      {"the copy's write names no stage",
       {75, patch::site::kCopyWrite, {"DUKE3D.GRP", "writing", "Permission denied"}},
       "tileswap: error 75 (access denied) writing DUKE3D.GRP: Permission denied"},
      {"a short write: the system said nothing",
       {61, patch::site::kCopyWrite, {"TILESWAP.DA2", "writing", ""}},
       "tileswap: error 61 (disk full) writing TILESWAP.DA2"},
      {"the write stage's close",
       {72, patch::site::kAddCloseArchive, {"DUKE3D.GRP", "syncing", "Input/output error"}},
       "tileswap: error 72 (disk error) syncing DUKE3D.GRP for the patch: Input/output error"},
      {"the restore's open",
       {67, patch::site::kRestoreOpenBackup, {"TILESWAP.DA2", "opening", "Too many open files"}},
       "tileswap: error 67 (too many open files) opening TILESWAP.DA2 for the restore: Too many "
       "open files"},
      {"the console's own failure",
       {5, CallSite{101}, {}},
       "tileswap: error 5 (argument out of range)"},
      {"a file without an action",
       {63, patch::site::kAddSeekArchive, {"DUKE3D.GRP", "", ""}},
       "tileswap: error 63 (negative position) DUKE3D.GRP for the patch"},
      {"a stage without a file",
       {52, patch::site::kRestoreSeekArchive, {}},
       "tileswap: error 52 (channel not open) for the restore"},
      {"the system's words alone",
       {51, CallSite{999}, {"", "", "Bad file descriptor"}},
       "tileswap: error 51 (invalid request): Bad file descriptor"},
  };
  for (const LineCase& test : cases) {
    EXPECT_EQ(ErrorLine(test.failure), test.line) << test.name;
  }
}

// Every open, seek and close call of a stage carries that stage's words. The bar's locate and the
// copy's read and write carry none, so a copy failure names only its file, as the "copy's write"
// case above shows.
TEST(ErrorLinePurpose, EveryStageCallOfItsOwnNamesItsStageAndTheCopyNone) {
  namespace site = patch::site;
  for (const CallSite location :
       {site::kBackupOpenArchive, site::kBackupOpenBackup, site::kBackupSeekArchive,
        site::kBackupCloseArchive, site::kBackupCloseBackup}) {
    EXPECT_EQ(location.purpose, "for the backup") << location.value;
  }
  for (const CallSite location :
       {site::kAddOpenImpData, site::kAddOpenArchive, site::kAddSeekArchive, site::kAddCloseImpData,
        site::kAddCloseArchive}) {
    EXPECT_EQ(location.purpose, "for the patch") << location.value;
  }
  for (const CallSite location :
       {site::kRestoreOpenBackup, site::kRestoreOpenArchive, site::kRestoreSeekArchive,
        site::kRestoreCloseBackup, site::kRestoreCloseArchive}) {
    EXPECT_EQ(location.purpose, "for the restore") << location.value;
  }
  for (const CallSite location : {site::kBarLocate, site::kCopyRead, site::kCopyWrite}) {
    EXPECT_EQ(location.purpose, "") << location.value;
  }
}

}  // namespace
}  // namespace tileswap::front
