// The Windows table of the translation (GetLastError codes) into the error
// numbers (error:: in services/fatal/run_end.h). Codes 0 to 33 are the old
// DOS codes and keep the numbers they always had (14 and 31 included, odd as
// they look for Windows); the later codes of a known kind join that kind.
#include <windows.h>

#include "services/fatal/run_end.h"
#include "services/files/system_errors.h"

namespace tileswap::files {

namespace {

// Not named by every SDK's headers.
constexpr DWORD kDiskQuotaExceeded = 1295;

constexpr CodeTranslation kTable[] = {
    {0, error::kInvalidRequest},  // a failure without a code
    {ERROR_INVALID_FUNCTION, error::kAccessDenied},
    {ERROR_FILE_NOT_FOUND, error::kFileNotFound},
    {ERROR_PATH_NOT_FOUND, error::kPathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, error::kTooManyOpenFiles},
    {ERROR_ACCESS_DENIED, error::kAccessDenied},
    {ERROR_INVALID_HANDLE, error::kInvalidRequest},
    {ERROR_ARENA_TRASHED, error::kSystemMemoryDamaged},
    {ERROR_NOT_ENOUGH_MEMORY, error::kOutOfMemory},
    {ERROR_INVALID_BLOCK, error::kSystemMemoryDamaged},
    {ERROR_BAD_ENVIRONMENT, error::kSystemMemoryDamaged},
    {ERROR_BAD_FORMAT, error::kInvalidRequest},
    {ERROR_INVALID_ACCESS, error::kInvalidRequest},
    {ERROR_INVALID_DATA, error::kInvalidRequest},
    {14, error::kNoSuchDrive},  // reserved in DOS
    {ERROR_INVALID_DRIVE, error::kNoSuchDrive},
    {ERROR_CURRENT_DIRECTORY, error::kAccessDenied},
    {ERROR_NOT_SAME_DEVICE, error::kNotSameDevice},
    {ERROR_NO_MORE_FILES, error::kFileNotFound},
    {ERROR_WRITE_PROTECT, error::kWriteProtectedOrLocked},
    {ERROR_BAD_UNIT, error::kNoSuchDrive},
    {ERROR_NOT_READY, error::kDriveNotReady},
    {ERROR_BAD_COMMAND, error::kInvalidRequest},
    {ERROR_CRC, error::kDiskError},
    {ERROR_BAD_LENGTH, error::kInvalidRequest},
    {ERROR_SEEK, error::kDiskError},
    {ERROR_NOT_DOS_DISK, error::kDiskError},
    {ERROR_SECTOR_NOT_FOUND, error::kDiskError},
    {ERROR_OUT_OF_PAPER, error::kOutOfPaper},
    {ERROR_WRITE_FAULT, error::kDiskError},
    {ERROR_READ_FAULT, error::kDiskError},
    {ERROR_GEN_FAILURE, error::kDeviceFailure},
    {ERROR_SHARING_VIOLATION, error::kWriteProtectedOrLocked},
    {ERROR_LOCK_VIOLATION, error::kWriteProtectedOrLocked},
    // A full disk or quota.
    {ERROR_HANDLE_DISK_FULL, error::kDiskFull},
    {ERROR_DISK_FULL, error::kDiskFull},
    {kDiskQuotaExceeded, error::kDiskFull},
    // A name or path that cannot be.
    {ERROR_INVALID_NAME, error::kPathNotFound},
    {ERROR_BAD_PATHNAME, error::kPathNotFound},
    {ERROR_FILENAME_EXCED_RANGE, error::kPathNotFound},
    {ERROR_DIRECTORY, error::kPathNotFound},
    // Out of memory or system resources (Windows' own out-of-memory code
    // is 14, which keeps its DOS number above).
    {ERROR_NO_SYSTEM_RESOURCES, error::kOutOfMemory},
    {ERROR_NOT_ENOUGH_QUOTA, error::kOutOfMemory},
    {ERROR_COMMITMENT_LIMIT, error::kOutOfMemory},
    // Held by another program.
    {ERROR_DRIVE_LOCKED, error::kWriteProtectedOrLocked},
    {ERROR_USER_MAPPED_FILE, error::kWriteProtectedOrLocked},
    // A device that is not there or not ready.
    {ERROR_DEV_NOT_EXIST, error::kNoSuchDrive},
    {ERROR_NO_MEDIA_IN_DRIVE, error::kDriveNotReady},
    {ERROR_DEVICE_NOT_CONNECTED, error::kDriveNotReady},
    // A failing disk.
    {ERROR_IO_DEVICE, error::kDiskError},
    {ERROR_UNRECOGNIZED_MEDIA, error::kDiskError},
    {ERROR_FILE_CORRUPT, error::kDiskError},
    {ERROR_DISK_CORRUPT, error::kDiskError},
};

}  // namespace

int ErrorNumberFor(SystemCode code, SystemCall call) {
  return TranslateCode(kTable, code, call);
}

SystemError LastSystemError(SystemCall call) {
  return SystemErrorFor(GetLastError(), call);
}

std::string SystemMessageFor(SystemCode code) {
  if (code == 0) return {};
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::wstring wide = length > 0 ? std::wstring(words, length) : std::wstring();
  LocalFree(words);
  // One line, as the command-line tools end theirs: no line end, no full stop.
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                           wide.back() == L'.')) {
    wide.pop_back();
  }
  if (wide.empty()) return {};
  // UTF-8, as every text of the program is carried: the line that reports
  // it is converted for where it goes only when it is written (as UTF-16 to
  // a console, in the console's code page to a file or a pipe).
  const int size = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), bytes, nullptr, nullptr);
  return text;
}

}  // namespace tileswap::files
