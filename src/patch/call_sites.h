// The patch engine's calls of service operations that can fail, each with
// its own number, which the fatal report prints to tell failing calls apart:
// hundreds name the caller, units the call. Numbers are never reused.
#pragma once

#include <array>
#include <string_view>

#include "services/fatal/run_end.h"

namespace tileswap::patch::site {

// What the stages' own opens, seeks and closes serve; the block copy's read
// and write serve every stage and name none.
inline constexpr std::string_view kForBackup = "for the backup";
inline constexpr std::string_view kForPatch = "for the patch";
inline constexpr std::string_view kForRestore = "for the restore";

// The block copy.
inline constexpr CallSite kBarLocate{201};
inline constexpr CallSite kCopyRead{202};
inline constexpr CallSite kCopyWrite{203};

// The add operation: the claim on the folder, backup stage, write stage.
inline constexpr CallSite kAddClaimFolder{300};
inline constexpr CallSite kBackupOpenArchive{301, kForBackup};
inline constexpr CallSite kBackupOpenBackup{302, kForBackup};
inline constexpr CallSite kBackupSeekArchive{303, kForBackup};
inline constexpr CallSite kBackupCloseArchive{304, kForBackup};
inline constexpr CallSite kBackupCloseBackup{305, kForBackup};
inline constexpr CallSite kAddOpenImpData{311, kForPatch};
inline constexpr CallSite kAddOpenArchive{312, kForPatch};
inline constexpr CallSite kAddSeekArchive{313, kForPatch};
inline constexpr CallSite kAddCloseImpData{314, kForPatch};
inline constexpr CallSite kAddCloseArchive{315, kForPatch};

// The restore operation.
inline constexpr CallSite kRestoreClaimFolder{400};
inline constexpr CallSite kRestoreOpenBackup{401, kForRestore};
inline constexpr CallSite kRestoreOpenArchive{402, kForRestore};
inline constexpr CallSite kRestoreSeekArchive{403, kForRestore};
inline constexpr CallSite kRestoreCloseBackup{404, kForRestore};
inline constexpr CallSite kRestoreCloseArchive{405, kForRestore};

// All of them, for the check that no two share a number (front/call_sites.h);
// a test finds every site declared in the program's sources here.
inline constexpr std::array kAll = {
    kBarLocate,          kCopyRead,           kCopyWrite,          kAddClaimFolder,
    kRestoreClaimFolder, kBackupOpenArchive,  kBackupOpenBackup,   kBackupSeekArchive,
    kBackupCloseArchive, kBackupCloseBackup,  kAddOpenImpData,     kAddOpenArchive,
    kAddSeekArchive,     kAddCloseImpData,    kAddCloseArchive,    kRestoreOpenBackup,
    kRestoreOpenArchive, kRestoreSeekArchive, kRestoreCloseBackup, kRestoreCloseArchive,
};

}  // namespace tileswap::patch::site
