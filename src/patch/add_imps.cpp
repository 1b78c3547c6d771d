#include "patch/call_sites.h"
#include "patch/operations.h"
#include "patch/patch_region.h"

namespace tileswap::patch {

using console::PrintLine;

namespace {

// Saves the region's bytes as they stand into the backup file. The copy goes
// to a temporary file that becomes the backup only once complete, so a
// failure or stop here never leaves a partial backup behind.
void BackupStage(console::TextConsole& console, files::FileChannels& files) {
  PrintLine(console, "Saving TROOPER bitmap data into TILESWAP.DA2");
  PrintLine(console, "Don't delete that file if you want to be able");
  PrintLine(console, "to restore the TROOPER-data!");
  files.Open(kGameArchive, kSourceChannel, site::kBackupOpenArchive);
  files.OpenStaged(kBackupFile, kTargetChannel, site::kBackupOpenBackup);
  files.Seek(kSourceChannel, kRegionStart, site::kBackupSeekArchive);
  CopyWithProgress(console, files);
  files.Close(kSourceChannel, site::kBackupCloseArchive);
  files.Close(kTargetChannel, site::kBackupCloseBackup);
}

void WriteStage(console::TextConsole& console, files::FileChannels& files) {
  PrintLine(console, "Writing the IMP-bitmap-data into DUKE3D.GRP");
  files.Open(kImpDataFile, kSourceChannel, site::kAddOpenImpData);
  files.Open(kGameArchive, kTargetChannel, site::kAddOpenArchive);
  files.Seek(kTargetChannel, kRegionStart, site::kAddSeekArchive);
  CopyWithProgress(console, files);
  files.Close(kSourceChannel, site::kAddCloseImpData);
  CloseWithFrozenStamp(files, site::kAddCloseArchive);
}

}  // namespace

Outcome AddImps(console::TextConsole& console, files::FileChannels& files) {
  // One run at a time in the folder, from before the first look at a file:
  // a second one meanwhile could take a half-made backup for none, or
  // replace bytes that the first has not saved yet.
  files.ClaimFolder(site::kAddClaimFolder);
  // The archive too, from its first open: another folder may reach it
  // through a link.
  files.ClaimOnOpen(kGameArchive);
  PrintLine(console, "ADDING THE IMPS TO DUKE3D!");
  console.NewLine();
  if (!files.FileExists(kImpDataFile)) {
    PrintLine(console, "The file TILESWAP.DA1 is missing");
    PrintLine(console, "The IMPS could NOT be added.");
    return Outcome::FileMissing;
  }
  if (!files.FileExists(kGameArchive)) {
    PrintLine(console, "The file DUKE3D.GRP is missing");
    PrintLine(console, "You have to start TILESWAP.EXE in the DUKE3D-directory");
    PrintLine(console, "The IMPS could NOT be added.");
    return Outcome::FileMissing;
  }
  if (!files.FileExists(kBackupFile)) BackupStage(console, files);
  WriteStage(console, files);
  PrintLine(console, "The IMPS have been added!");
  console.NewLine();
  PrintLine(console, "Type DUKE3D to kill'em.");
  PrintLine(console, "Type TILESWAP R to restore the TROOPER.");
  return Outcome::Done;
}

}  // namespace tileswap::patch
