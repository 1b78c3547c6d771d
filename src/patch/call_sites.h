// The patch engine's calls of service operations that can fail, each with
// its own number, which the fatal report prints to tell failing calls apart:
// hundreds name the caller, units the call. Numbers are never reused.
#pragma once

#include <array>

#include "services/fatal/run_end.h"

namespace tileswap::patch::site {

// The block copy.
inline constexpr CallSite kBarLocate{201};
inline constexpr CallSite kCopyRead{202};
inline constexpr CallSite kCopyWrite{203};

// The add operation: the claim on the folder, backup stage, write stage.
inline constexpr CallSite kAddClaimFolder{300};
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
inline constexpr CallSite kRestoreClaimFolder{400};
inline constexpr CallSite kRestoreOpenBackup{401};
inline constexpr CallSite kRestoreOpenArchive{402};
inline constexpr CallSite kRestoreSeekArchive{403};
inline constexpr CallSite kRestoreCloseBackup{404};
inline constexpr CallSite kRestoreCloseArchive{405};

// All of them, for the check that no two share a number.
inline constexpr std::array kAll = {
    kBarLocate,          kCopyRead,           kCopyWrite,          kAddClaimFolder,
    kRestoreClaimFolder, kBackupOpenArchive,  kBackupOpenBackup,   kBackupSeekArchive,
    kBackupCloseArchive, kBackupCloseBackup,  kAddOpenImpData,     kAddOpenArchive,
    kAddSeekArchive,     kAddCloseImpData,    kAddCloseArchive,    kRestoreOpenBackup,
    kRestoreOpenArchive, kRestoreSeekArchive, kRestoreCloseBackup, kRestoreCloseArchive,
};

}  // namespace tileswap::patch::site
