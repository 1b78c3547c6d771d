// The location number of every call of a service operation that can fail.
// The fatal report prints it to tell failing calls apart, so each number is
// fixed here once and never reused: hundreds name the caller, units the call.
#pragma once

#include <algorithm>
#include <array>

#include "services/fatal/run_end.h"

namespace tileswap::site {

// The title and its colours.
inline constexpr Location kTitleColour{101};
inline constexpr Location kLabelPlainColour{102};
inline constexpr Location kLabelLocate{103};
inline constexpr Location kLabelColour{104};
inline constexpr Location kTextColour{105};

// The block copy.
inline constexpr Location kBarLocate{201};
inline constexpr Location kCopyRead{202};
inline constexpr Location kCopyWrite{203};

// The add operation: backup stage, then write stage.
inline constexpr Location kBackupOpenArchive{301};
inline constexpr Location kBackupOpenBackup{302};
inline constexpr Location kBackupSeekArchive{303};
inline constexpr Location kBackupCloseArchive{304};
inline constexpr Location kBackupCloseBackup{305};
inline constexpr Location kAddOpenImpData{311};
inline constexpr Location kAddOpenArchive{312};
inline constexpr Location kAddSeekArchive{313};
inline constexpr Location kAddCloseImpData{314};
inline constexpr Location kAddCloseArchive{315};

// The restore operation.
inline constexpr Location kRestoreOpenBackup{401};
inline constexpr Location kRestoreOpenArchive{402};
inline constexpr Location kRestoreSeekArchive{403};
inline constexpr Location kRestoreCloseBackup{404};
inline constexpr Location kRestoreCloseArchive{405};

// The frozen stamp's reading of its fixed date and time.
inline constexpr Location kFrozenDate{501};
inline constexpr Location kFrozenTime{502};

inline constexpr std::array kAll = {
    kTitleColour,        kLabelPlainColour,    kLabelLocate,
    kLabelColour,        kTextColour,          kBarLocate,
    kCopyRead,           kCopyWrite,           kBackupOpenArchive,
    kBackupOpenBackup,   kBackupSeekArchive,   kBackupCloseArchive,
    kBackupCloseBackup,  kAddOpenImpData,      kAddOpenArchive,
    kAddSeekArchive,     kAddCloseImpData,     kAddCloseArchive,
    kRestoreOpenBackup,  kRestoreOpenArchive,  kRestoreSeekArchive,
    kRestoreCloseBackup, kRestoreCloseArchive, kFrozenDate,
    kFrozenTime,
};

constexpr bool AllDistinctAndNonZero() {
  auto values = kAll;
  std::sort(values.begin(), values.end(), [](Location a, Location b) { return a.value < b.value; });
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].value == 0) return false;
    if (i > 0 && values[i].value == values[i - 1].value) return false;
  }
  return true;
}
static_assert(AllDistinctAndNonZero(), "every call site needs its own non-zero number");

}  // namespace tileswap::site
