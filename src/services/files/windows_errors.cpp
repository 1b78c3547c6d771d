#include "services/files/windows_errors.h"

#include <windows.h>

namespace tileswap::files {

namespace {

// Not named by every SDK's headers.
constexpr DWORD kDiskQuotaExceeded = 1295;

struct CodeTranslation {
  DWORD code;
  int number;             // for most calls
  int number_data_write;  // for a call that puts data on the disk
};

// The program's whole table in one place. Codes 0 to 33 keep the numbers
// that they had as DOS codes (14 and 31 included, odd as they look for
// Windows); the later codes of a known kind join that kind.
constexpr CodeTranslation kTranslations[] = {
    {0, 51, 51},  // a failure without a code
    {ERROR_INVALID_FUNCTION, 75, 75},
    {ERROR_FILE_NOT_FOUND, 53, 53},
    {ERROR_PATH_NOT_FOUND, 76, 76},
    {ERROR_TOO_MANY_OPEN_FILES, 67, 67},
    {ERROR_ACCESS_DENIED, 75, 75},
    {ERROR_INVALID_HANDLE, 51, 51},
    {ERROR_ARENA_TRASHED, 241, 241},
    {ERROR_NOT_ENOUGH_MEMORY, 7, 7},
    {ERROR_INVALID_BLOCK, 241, 241},
    {ERROR_BAD_ENVIRONMENT, 241, 241},
    {ERROR_BAD_FORMAT, 51, 51},
    {ERROR_INVALID_ACCESS, 51, 51},
    {ERROR_INVALID_DATA, 51, 51},
    {14, 68, 68},  // reserved in DOS
    {ERROR_INVALID_DRIVE, 68, 68},
    {ERROR_CURRENT_DIRECTORY, 75, 75},
    {ERROR_NOT_SAME_DEVICE, 74, 74},
    {ERROR_NO_MORE_FILES, 53, 53},
    {ERROR_WRITE_PROTECT, 70, 70},
    {ERROR_BAD_UNIT, 68, 68},
    {ERROR_NOT_READY, 71, 71},
    {ERROR_BAD_COMMAND, 51, 51},
    {ERROR_CRC, 72, 72},
    {ERROR_BAD_LENGTH, 51, 51},
    {ERROR_SEEK, 72, 72},
    {ERROR_NOT_DOS_DISK, 72, 72},
    {ERROR_SECTOR_NOT_FOUND, 72, 72},
    {ERROR_OUT_OF_PAPER, 27, 27},
    {ERROR_WRITE_FAULT, 72, 72},
    {ERROR_READ_FAULT, 72, 72},
    {ERROR_GEN_FAILURE, 57, 57},
    {ERROR_SHARING_VIOLATION, 70, 70},
    {ERROR_LOCK_VIOLATION, 70, 70},
    // A full disk or quota.
    {ERROR_HANDLE_DISK_FULL, 75, 61},
    {ERROR_DISK_FULL, 75, 61},
    {kDiskQuotaExceeded, 75, 61},
    // A name or path that cannot be.
    {ERROR_INVALID_NAME, 76, 76},
    {ERROR_BAD_PATHNAME, 76, 76},
    {ERROR_FILENAME_EXCED_RANGE, 76, 76},
    {ERROR_DIRECTORY, 76, 76},
    // Out of memory or system resources (Windows' own out-of-memory code
    // is 14, which keeps its DOS number above).
    {ERROR_NO_SYSTEM_RESOURCES, 7, 7},
    {ERROR_NOT_ENOUGH_QUOTA, 7, 7},
    {ERROR_COMMITMENT_LIMIT, 7, 7},
    // Held by another program.
    {ERROR_DRIVE_LOCKED, 70, 70},
    {ERROR_USER_MAPPED_FILE, 70, 70},
    // A device that is not there or not ready.
    {ERROR_DEV_NOT_EXIST, 68, 68},
    {ERROR_NO_MEDIA_IN_DRIVE, 71, 71},
    {ERROR_DEVICE_NOT_CONNECTED, 71, 71},
    // A failing disk.
    {ERROR_IO_DEVICE, 72, 72},
    {ERROR_UNRECOGNIZED_MEDIA, 72, 72},
    {ERROR_FILE_CORRUPT, 72, 72},
    {ERROR_DISK_CORRUPT, 72, 72},
};

// "Any code above 33": refusals.
constexpr int kOtherFailure = 75;

bool PutsDataOnDisk(WindowsCall call) {
  switch (call) {
    case WindowsCall::Write:
    case WindowsCall::Flush:
    case WindowsCall::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

int ErrorNumberForWindowsCode(std::uint32_t code, WindowsCall call) {
  for (const CodeTranslation& translation : kTranslations) {
    if (translation.code == code) {
      return PutsDataOnDisk(call) ? translation.number_data_write : translation.number;
    }
  }
  return kOtherFailure;
}

}  // namespace tileswap::files
