// The translation of errno into the program's error numbers, as a table.
#include "services/files/system_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tileswap::files {
namespace {

// One row: an errno value, the call that reported it, and the program error number expected for
// that pair.
struct Translation {
  int errno_value;
  SystemCall call;
  int number;
};

// The same errno is listed against several calls because the number can depend on the call. ENOSPC
// from Write, Sync, Close or SyncFolder gives 61, but from SetModified, Create or Rename it gives
// 75. EDQUOT and EFBIG split the same way. The value 0 and the code 9999, which matches no errno,
// are rows too.
const Translation kTranslations[] = {
    {0, SystemCall::Read, 51},
    {EACCES, SystemCall::Open, 75},
    {EPERM, SystemCall::SetModified, 75},
    {EROFS, SystemCall::Create, 70},
    {EROFS, SystemCall::Write, 70},
    {ENOSPC, SystemCall::Write, 61},
    {ENOSPC, SystemCall::Sync, 61},
    {ENOSPC, SystemCall::Close, 61},
    {ENOSPC, SystemCall::SyncFolder, 61},
    {ENOSPC, SystemCall::SetModified, 75},
    {ENOSPC, SystemCall::Create, 75},
    {ENOSPC, SystemCall::Rename, 75},
    {EDQUOT, SystemCall::Write, 61},
    {EDQUOT, SystemCall::Create, 75},
    {EFBIG, SystemCall::Write, 61},
    {EFBIG, SystemCall::Open, 75},
    {EIO, SystemCall::Read, 72},
    {EIO, SystemCall::Write, 72},
    {EMFILE, SystemCall::Open, 67},
    {ENFILE, SystemCall::Create, 67},
    {ENOENT, SystemCall::Open, 53},
    {ENOTDIR, SystemCall::Open, 76},
    {ENAMETOOLONG, SystemCall::Create, 76},
    {ELOOP, SystemCall::Open, 76},
    {ENOMEM, SystemCall::ListFolder, 7},
    {EBADF, SystemCall::Write, 51},
    {EBUSY, SystemCall::Remove, 70},
    {ETXTBSY, SystemCall::Open, 70},
    {EAGAIN, SystemCall::Open, 70},
    {EXDEV, SystemCall::Rename, 74},
    {ENXIO, SystemCall::Open, 71},
    {ENOMEDIUM, SystemCall::Open, 71},
    {ENODEV, SystemCall::Open, 68},
    // Every other code is a refusal, whatever the call.
    {EINVAL, SystemCall::Read, 75},
    {EEXIST, SystemCall::Create, 75},
    {EISDIR, SystemCall::Open, 75},
    {EOVERFLOW, SystemCall::Write, 75},
    {9999, SystemCall::Sync, 75},
};

// EXPECT_EQ keeps going after a mismatch, so every failing row is reported. Each row is named by
// its errno and its call as an int.
TEST(PosixErrorsTest, TranslatesEachErrnoForItsKindOfCall) {
  for (const Translation& t : kTranslations) {
    EXPECT_EQ(ErrorNumberFor(t.errno_value, t.call), t.number)
        << "errno " << t.errno_value << " from call " << static_cast<int>(t.call);
  }
}

}  // namespace
}  // namespace tileswap::files
