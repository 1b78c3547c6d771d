/*
 * Puts the region's saved bytes back into the game archive. It claims the folder and the archive,
 * then checks that the backup and the archive exist, returning FileMissing before opening
 * anything. Otherwise it copies the backup (channel 1) over the region (channel 2) and closes the
 * archive with the frozen stamp.
 */
#include "patch/call_sites.h"
#include "patch/operations.h"
#include "patch/patch_region.h"

namespace tileswap::patch {

using console::PrintLine;

Outcome RestoreTroopers(console::TextConsole& console, files::FileChannels& files) {
  // One run at a time in the folder: an add beside it could save the
  // region half restored as the backup.
  files.ClaimFolder(site::kRestoreClaimFolder);
  files.ClaimOnOpen(kGameArchive);
  PrintLine(console, "RESTORING THE DUKE3D-TROOPER");
  console.NewLine();
  // The backup is checked first; either missing file returns before anything is opened, so the
  // archive stays unchanged.
  if (!files.FileExists(kBackupFile)) {
    PrintLine(console, "The file TILESWAP.DA2 is missing");
    PrintLine(console, "The TROOPER could NOT be restored.");
    return Outcome::FileMissing;
  }
  if (!files.FileExists(kGameArchive)) {
    PrintLine(console, "The file DUKE3D.GRP is missing");
    PrintLine(console, "You have to start TILESWAP.EXE in the DUKE3D-directory");
    PrintLine(console, "The TROOPERS could NOT be restored.");
    return Outcome::FileMissing;
  }
  PrintLine(console, "Restoring the TROOPER-bitmap-data in DUKE3D.GRP");
  files.Open(kBackupFile, kSourceChannel, site::kRestoreOpenBackup);
  files.Open(kGameArchive, kTargetChannel, site::kRestoreOpenArchive);
  // Only the archive is seeked: the backup is read from its start, where the add's backup stage
  // wrote the region's blocks.
  files.Seek(kTargetChannel, kRegionStart, site::kRestoreSeekArchive);
  CopyWithProgress(console, files);
  files.Close(kSourceChannel, site::kRestoreCloseBackup);
  // The archive closes last, so its modification time reads the frozen date and time, as it does
  // after an add.
  CloseWithFrozenStamp(files, site::kRestoreCloseArchive);
  PrintLine(console, "The DUKE3D-TROOPER has been restored.");
  console.NewLine();
  PrintLine(console, "Type TILESWAP A to add the IMPS again.");
  return Outcome::Done;
}

}  // namespace tileswap::patch
