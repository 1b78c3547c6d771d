// The translation of Windows error codes into the program's error numbers,
// as a table: the DOS codes one by one, and later codes by their kind.
#include "services/files/system_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace tileswap::files {
namespace {

// Each row holds a Windows code, the call that failed with it, and the program's number that
// ErrorNumberFor must return for that pair.
struct Translation {
  DWORD code;
  SystemCall call;
  int number;
};

// The rows run through every code from 0 to ERROR_LOCK_VIOLATION (33). ERROR_ACCESS_DENIED and
// ERROR_WRITE_PROTECT each appear with two different calls and one number, which shows that the
// call is ignored for these codes.
const Translation kDosCodes[] = {
    {0, SystemCall::Read, 51},
    {ERROR_INVALID_FUNCTION, SystemCall::Open, 75},
    {ERROR_FILE_NOT_FOUND, SystemCall::Open, 53},
    {ERROR_PATH_NOT_FOUND, SystemCall::Open, 76},
    {ERROR_TOO_MANY_OPEN_FILES, SystemCall::Create, 67},
    {ERROR_ACCESS_DENIED, SystemCall::Open, 75},
    {ERROR_ACCESS_DENIED, SystemCall::Write, 75},
    {ERROR_INVALID_HANDLE, SystemCall::Close, 51},
    {7, SystemCall::Read, 241},
    {ERROR_NOT_ENOUGH_MEMORY, SystemCall::ListFolder, 7},
    {9, SystemCall::Read, 241},
    {10, SystemCall::Read, 241},
    {11, SystemCall::Read, 51},
    {12, SystemCall::Open, 51},
    {13, SystemCall::Write, 51},
    {14, SystemCall::Read, 68},  // Windows' out-of-memory code; DOS reserved it
    {ERROR_INVALID_DRIVE, SystemCall::Open, 68},
    {16, SystemCall::Remove, 75},
    {ERROR_NOT_SAME_DEVICE, SystemCall::Rename, 74},
    {ERROR_NO_MORE_FILES, SystemCall::ListFolder, 53},
    {ERROR_WRITE_PROTECT, SystemCall::Create, 70},
    {ERROR_WRITE_PROTECT, SystemCall::Write, 70},
    {20, SystemCall::Open, 68},
    {ERROR_NOT_READY, SystemCall::Open, 71},
    {22, SystemCall::Read, 51},
    {ERROR_CRC, SystemCall::Read, 72},
    {24, SystemCall::Write, 51},
    {ERROR_SEEK, SystemCall::Read, 72},
    {26, SystemCall::Read, 72},
    {ERROR_SECTOR_NOT_FOUND, SystemCall::Write, 72},
    {28, SystemCall::Write, 27},
    {ERROR_WRITE_FAULT, SystemCall::Write, 72},
    {ERROR_READ_FAULT, SystemCall::Read, 72},
    {ERROR_GEN_FAILURE, SystemCall::Sync, 57},
    {ERROR_SHARING_VIOLATION, SystemCall::Open, 70},
    {ERROR_LOCK_VIOLATION, SystemCall::Write, 70},
};

// In this table the call matters. ERROR_DISK_FULL gives 61 from Write, Sync and Close, but 75 from
// Create, SetModified and Rename. The last rows, up to 0xFFFF'FFFF (the largest DWORD), check the
// fallback that any unlisted code takes.
const Translation kLaterCodes[] = {
    // A full disk is 61 only where data was going onto the disk.
    {ERROR_DISK_FULL, SystemCall::Write, 61},
    {ERROR_DISK_FULL, SystemCall::Sync, 61},
    {ERROR_DISK_FULL, SystemCall::Close, 61},
    {ERROR_HANDLE_DISK_FULL, SystemCall::Write, 61},
    {1295, SystemCall::Write, 61},  // a disk quota exceeded
    {ERROR_DISK_FULL, SystemCall::Create, 75},
    {ERROR_DISK_FULL, SystemCall::SetModified, 75},
    {ERROR_DISK_FULL, SystemCall::Rename, 75},
    {ERROR_INVALID_NAME, SystemCall::Create, 76},
    {ERROR_FILENAME_EXCED_RANGE, SystemCall::Open, 76},
    {ERROR_DIRECTORY, SystemCall::ListFolder, 76},
    {ERROR_NO_SYSTEM_RESOURCES, SystemCall::Write, 7},
    {ERROR_USER_MAPPED_FILE, SystemCall::Open, 70},
    {ERROR_NO_MEDIA_IN_DRIVE, SystemCall::Open, 71},
    {ERROR_DEVICE_NOT_CONNECTED, SystemCall::Read, 71},
    {ERROR_IO_DEVICE, SystemCall::Write, 72},
    // Every other code is a refusal, whatever the call.
    {ERROR_FILE_EXISTS, SystemCall::Create, 75},
    {ERROR_ALREADY_EXISTS, SystemCall::Rename, 75},
    {ERROR_INVALID_PARAMETER, SystemCall::Read, 75},
    {ERROR_NOT_SUPPORTED, SystemCall::Sync, 75},
    {0xFFFF'FFFF, SystemCall::Write, 75},
};

// The streamed code names the failing row, because a single loop covers the whole table.
TEST(WindowsErrorsTest, DosCodesKeepTheirNumbersWhateverTheCall) {
  for (const Translation& t : kDosCodes) {
    EXPECT_EQ(ErrorNumberFor(t.code, t.call), t.number) << "code " << t.code;
  }
}

// The call is printed as well, because here the same code yields different numbers depending on
// the call.
TEST(WindowsErrorsTest, LaterCodesGoByTheirKind) {
  for (const Translation& t : kLaterCodes) {
    EXPECT_EQ(ErrorNumberFor(t.code, t.call), t.number)
        << "code " << t.code << " from call " << static_cast<int>(t.call);
  }
}

}  // namespace
}  // namespace tileswap::files
