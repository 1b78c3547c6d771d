#include "services/files/posix_errors.h"

#include <cerrno>

namespace tileswap::files {

namespace {

struct ErrnoTranslation {
  int errno_value;
  int number;             // for most calls
  int number_data_write;  // for a call that puts data on the disk
};

// Every errno the channels tell apart; the kinds of failure follow the
// program's list of error numbers (a write-protected disk, a drive that is
// not ready, a failing disk, refused access, ...).
constexpr ErrnoTranslation kTranslations[] = {
    {0, 51, 51},  // a failure without a code
    {EPERM, 75, 75},
    {EACCES, 75, 75},
    {ENOENT, 53, 53},
    {ENOTDIR, 76, 76},
    {ENAMETOOLONG, 76, 76},
    {ELOOP, 76, 76},
    {EMFILE, 67, 67},
    {ENFILE, 67, 67},
    {ENOMEM, 7, 7},
    {EBADF, 51, 51},
    {EROFS, 70, 70},
    {EBUSY, 70, 70},    // held by another program: a sharing violation
    {ETXTBSY, 70, 70},  // likewise
    {EAGAIN, 70, 70},   // a lock held elsewhere
    {EXDEV, 74, 74},
    {ENODEV, 68, 68},
    {ENXIO, 71, 71},  // the device is not there: a drive not ready
#ifdef ENOMEDIUM
    {ENOMEDIUM, 71, 71},
#endif
    {EIO, 72, 72},
    {ENOSPC, 75, 61},
#ifdef EDQUOT
    {EDQUOT, 75, 61},
#endif
    {EFBIG, 75, 61},
};

// "Any other code": the system's codes above the known ones are refusals.
constexpr int kOtherFailure = 75;

}  // namespace

bool WritesData(SystemCall call) {
  switch (call) {
    case SystemCall::Write:
    case SystemCall::Sync:
    case SystemCall::Close:
    case SystemCall::SyncFolder:
      return true;
    default:
      return false;
  }
}

int ErrorNumberFor(int errno_value, SystemCall call) {
  for (const ErrnoTranslation& translation : kTranslations) {
    if (translation.errno_value == errno_value) {
      return WritesData(call) ? translation.number_data_write : translation.number;
    }
  }
  return kOtherFailure;
}

}  // namespace tileswap::files
