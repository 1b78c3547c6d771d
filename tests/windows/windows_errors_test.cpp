// The translation of Windows error codes into the program's error numbers,
// as a table: the DOS codes one by one, and later codes by their kind.
#include "services/files/windows_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace tileswap::files {
namespace {

struct Translation {
  DWORD code;
  WindowsCall call;
  int number;
};

const Translation kDosCodes[] = {
    {0, WindowsCall::Read, 51},
    {ERROR_INVALID_FUNCTION, WindowsCall::Open, 75},
    {ERROR_FILE_NOT_FOUND, WindowsCall::Open, 53},
    {ERROR_PATH_NOT_FOUND, WindowsCall::Open, 76},
    {ERROR_TOO_MANY_OPEN_FILES, WindowsCall::Create, 67},
    {ERROR_ACCESS_DENIED, WindowsCall::Open, 75},
    {ERROR_ACCESS_DENIED, WindowsCall::Write, 75},
    {ERROR_INVALID_HANDLE, WindowsCall::Close, 51},
    {7, WindowsCall::Read, 241},
    {ERROR_NOT_ENOUGH_MEMORY, WindowsCall::ListFolder, 7},
    {9, WindowsCall::Read, 241},
    {10, WindowsCall::Read, 241},
    {11, WindowsCall::Read, 51},
    {12, WindowsCall::Open, 51},
    {13, WindowsCall::Write, 51},
    {14, WindowsCall::Read, 68},  // Windows' out-of-memory code; DOS reserved it
    {ERROR_INVALID_DRIVE, WindowsCall::Open, 68},
    {16, WindowsCall::Remove, 75},
    {ERROR_NOT_SAME_DEVICE, WindowsCall::Rename, 74},
    {ERROR_NO_MORE_FILES, WindowsCall::ListFolder, 53},
    {ERROR_WRITE_PROTECT, WindowsCall::Create, 70},
    {ERROR_WRITE_PROTECT, WindowsCall::Write, 70},
    {20, WindowsCall::Open, 68},
    {ERROR_NOT_READY, WindowsCall::Open, 71},
    {22, WindowsCall::Read, 51},
    {ERROR_CRC, WindowsCall::Read, 72},
    {24, WindowsCall::Write, 51},
    {ERROR_SEEK, WindowsCall::Read, 72},
    {26, WindowsCall::Read, 72},
    {ERROR_SECTOR_NOT_FOUND, WindowsCall::Write, 72},
    {28, WindowsCall::Write, 27},
    {ERROR_WRITE_FAULT, WindowsCall::Write, 72},
    {ERROR_READ_FAULT, WindowsCall::Read, 72},
    {ERROR_GEN_FAILURE, WindowsCall::Flush, 57},
    {ERROR_SHARING_VIOLATION, WindowsCall::Open, 70},
    {ERROR_LOCK_VIOLATION, WindowsCall::Write, 70},
};

const Translation kLaterCodes[] = {
    // A full disk is 61 only where data was going onto the disk.
    {ERROR_DISK_FULL, WindowsCall::Write, 61},
    {ERROR_DISK_FULL, WindowsCall::Flush, 61},
    {ERROR_DISK_FULL, WindowsCall::Close, 61},
    {ERROR_HANDLE_DISK_FULL, WindowsCall::Write, 61},
    {1295, WindowsCall::Write, 61},  // a disk quota exceeded
    {ERROR_DISK_FULL, WindowsCall::Create, 75},
    {ERROR_DISK_FULL, WindowsCall::SetModified, 75},
    {ERROR_DISK_FULL, WindowsCall::Rename, 75},
    {ERROR_INVALID_NAME, WindowsCall::Create, 76},
    {ERROR_FILENAME_EXCED_RANGE, WindowsCall::Open, 76},
    {ERROR_DIRECTORY, WindowsCall::ListFolder, 76},
    {ERROR_NO_SYSTEM_RESOURCES, WindowsCall::Write, 7},
    {ERROR_USER_MAPPED_FILE, WindowsCall::Open, 70},
    {ERROR_NO_MEDIA_IN_DRIVE, WindowsCall::Open, 71},
    {ERROR_DEVICE_NOT_CONNECTED, WindowsCall::Read, 71},
    {ERROR_IO_DEVICE, WindowsCall::Write, 72},
    // Every other code is a refusal, whatever the call.
    {ERROR_FILE_EXISTS, WindowsCall::Create, 75},
    {ERROR_ALREADY_EXISTS, WindowsCall::Rename, 75},
    {ERROR_INVALID_PARAMETER, WindowsCall::Read, 75},
    {ERROR_NOT_SUPPORTED, WindowsCall::Flush, 75},
    {0xFFFF'FFFF, WindowsCall::Write, 75},
};

TEST(WindowsErrorsTest, DosCodesKeepTheirNumbersWhateverTheCall) {
  for (const Translation& t : kDosCodes) {
    EXPECT_EQ(ErrorNumberForWindowsCode(t.code, t.call), t.number) << "code " << t.code;
  }
}

TEST(WindowsErrorsTest, LaterCodesGoByTheirKind) {
  for (const Translation& t : kLaterCodes) {
    EXPECT_EQ(ErrorNumberForWindowsCode(t.code, t.call), t.number)
        << "code " << t.code << " from call " << static_cast<int>(t.call);
  }
}

}  // namespace
}  // namespace tileswap::files
