// The POSIX table of the translation: every errno the channels tell apart,
// sorted into the kinds of failure that the error numbers name (error:: in
// services/fatal/run_end.h): a write-protected disk, a drive that is not
// ready, a failing disk, refused access, ...
#include <cerrno>
#include <cstring>

#include "services/fatal/run_end.h"
#include "services/files/system_errors.h"

namespace tileswap::files {

namespace {

constexpr CodeTranslation kTable[] = {
    {0, error::kInvalidRequest},  // a failure without a code
    {EPERM, error::kAccessDenied},
    {EACCES, error::kAccessDenied},
    {ENOENT, error::kFileNotFound},
    {ENOTDIR, error::kPathNotFound},
    {ENAMETOOLONG, error::kPathNotFound},
    {ELOOP, error::kPathNotFound},
    {EMFILE, error::kTooManyOpenFiles},
    {ENFILE, error::kTooManyOpenFiles},
    {ENOMEM, error::kOutOfMemory},
    {EBADF, error::kInvalidRequest},
    {EROFS, error::kWriteProtectedOrLocked},
    {EBUSY, error::kWriteProtectedOrLocked},    // held by another program: a sharing violation
    {ETXTBSY, error::kWriteProtectedOrLocked},  // likewise
    {EAGAIN, error::kWriteProtectedOrLocked},   // a lock held elsewhere (EWOULDBLOCK)
    {EXDEV, error::kNotSameDevice},
    {ENODEV, error::kNoSuchDrive},
    {ENXIO, error::kDriveNotReady},  // the device is not there: a drive not ready
#ifdef ENOMEDIUM
    {ENOMEDIUM, error::kDriveNotReady},
#endif
    {EIO, error::kDiskError},
    {ENOSPC, error::kDiskFull},
#ifdef EDQUOT
    {EDQUOT, error::kDiskFull},
#endif
    {EFBIG, error::kDiskFull},
};

}  // namespace

int ErrorNumberFor(SystemCode code, SystemCall call) {
  return TranslateCode(kTable, code, call);
}

SystemError LastSystemError(SystemCall call) {
  return SystemErrorFor(errno, call);
}

std::string SystemMessageFor(SystemCode code) {
  if (code == 0) return {};
  return std::strerror(static_cast<int>(code));
}

}  // namespace tileswap::files
