// The location number of every call of a service operation that can fail.
// The fatal report prints it to tell failing calls apart, so each number is
// fixed here once and never reused: hundreds name the caller, units the call.
#pragma once

#include <algorithm>
#include <array>

#include "services/fatal/run_end.h"

namespace tileswap::site {

// The title and its colours.
inline constexpr CallSite kTitleColour{101};
inline constexpr CallSite kLabelPlainColour{102};
inline constexpr CallSite kLabelLocate{103};
inline constexpr CallSite kLabelColour{104};
inline constexpr CallSite kTextColour{105};

// The block copy.
inline constexpr CallSite kBarLocate{201};
inline constexpr CallSite kCopyRead{202};
inline constexpr CallSite kCopyWrite{203};

// The add operation: backup stage, then write stage.
inline constexpr CallSite kBackupOpenArchive{301};
inline constexpr CallSite kBackupOpenBackup{302};
inline constexpr CallSite kBackupSeekArchive{303};
inline constexpr CallSite kBackupCloseArchive{304};
inline constexpr CallSite kBackupCloseBackup{305};
inline constexpr CallSite kAddOpenImpData{311};
inline constexpr CallSite kAddOpenArchive{312};
inline constexpr CallSite kAddSeekArchive{313};
inline constexpr CallSite kAddCloseImpData{314};
inline constexpr CallSite kAddCloseArchive{315};

// The restore operation.
inline constexpr CallSite kRestoreOpenBackup{401};
inline constexpr CallSite kRestoreOpenArchive{402};
inline constexpr CallSite kRestoreSeekArchive{403};
inline constexpr CallSite kRestoreCloseBackup{404};
inline constexpr CallSite kRestoreCloseArchive{405};

// The frozen stamp's reading of its fixed date and time.
inline constexpr CallSite kFrozenDate{501};
inline constexpr CallSite kFrozenTime{502};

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
  std::sort(values.begin(), values.end(), [](CallSite a, CallSite b) { return a.value < b.value; });
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].value == 0) return false;
    if (i > 0 && values[i].value == values[i - 1].value) return false;
  }
  return true;
}
static_assert(AllDistinctAndNonZero(), "every call site needs its own non-zero number");

}  // namespace tileswap::site
