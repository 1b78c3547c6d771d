/*
 * Renames within the current folder without ever replacing the target, trying three ways in turn:
 * renameat2 with no-replace, a hard link then unlink, and a look then a plain rename. Each way
 * gives 0 or an errno.
 */
#include "services/files/posix/rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tileswap::files::posix {

namespace {

// The errno of a call that gave `result`: 0 when it succeeded.
int ErrnoOf(int result) {
  return result == 0 ? 0 : errno;
}

}  // namespace

int RenameNoReplace(const char* from, const char* to) {
#if defined(RENAME_NOREPLACE)
  return ErrnoOf(renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#elif defined(SYS_renameat2)
  // The C library lacks the wrapper; the kernel's flag for "no replace" is 1.
  constexpr unsigned kNoReplace = 1;
  return ErrnoOf(
      static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, kNoReplace)));
#else
  (void)from;
  (void)to;
  return ENOSYS;
#endif
}

int RenameByLink(const char* from, const char* to) {
  if (const int failure = ErrnoOf(link(from, to))) return failure;
  return ErrnoOf(unlink(from));
}

int RenameAfterLooking(const char* from, const char* to) {
  struct stat status {};
  // lstat, not stat, so a dangling link under the target name still counts as taken.
  if (lstat(to, &status) == 0) return EEXIST;
  // Any other failure of the look, such as EACCES, ends the attempt rather than renaming blind.
  if (errno != ENOENT) return errno;
  return ErrnoOf(std::rename(from, to));
}

int RenameWithoutReplacing(const char* from, const char* to) {
  const int failure = RenameNoReplace(from, to);
  // Only answers meaning the way is not offered fall through; EEXIST or any other errno is final.
  if (failure != EINVAL && failure != ENOSYS) return failure;
  const int link_failure = RenameByLink(from, to);
  if (link_failure != EPERM && link_failure != EOPNOTSUPP && link_failure != ENOSYS) {
    return link_failure;
  }
  return RenameAfterLooking(from, to);
}

}  // namespace tileswap::files::posix
