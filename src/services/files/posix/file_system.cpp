// The file system seam on POSIX: the current folder through file
// descriptors. A failure is handed on as its errno and the request alone;
// system_errors makes the SystemError of them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "services/files/file_system.h"
#include "services/files/posix/rename.h"
#include "services/files/system_errors.h"

namespace tileswap::files {

namespace {

// Done when the call gave 0; else its failure, as errno tells it.
Status StatusOf(int result, SystemCall call) {
  if (result == 0) return {};
  return LastSystemError(call);
}

int OpenFlags(ChannelAccess access) {
  switch (access) {
    case ChannelAccess::ReadWrite:
      return O_RDWR;
    case ChannelAccess::WriteOnly:
      return O_WRONLY;
    case ChannelAccess::ReadOnly:
      return O_RDONLY;
  }
  return O_RDONLY;
}

// 0 when `descriptor` is an ordinary file; else why a channel may not use
// it: the errno of its status, or EINVAL for another kind of entry (a FIFO,
// a device, a folder), which the request does not apply to. Clears the
// O_NONBLOCK that the open needed.
int FailureOfOrdinaryFile(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem() {
    // A file grown beyond the process's size limit must fail the write (as
    // a full disk), not kill the run with a signal.
    std::signal(SIGXFSZ, SIG_IGN);
  }

  Result<std::vector<std::string>> ListFolder() override {
    DIR* folder = opendir(".");
    if (folder == nullptr) return LastSystemError(SystemCall::ListFolder);
    std::vector<std::string> names;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(folder);
      if (entry == nullptr) break;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int failure = errno;
    closedir(folder);
    if (failure != 0) return SystemErrorFor(failure, SystemCall::ListFolder);
    return names;
  }

  EntryKind Probe(const std::string& name) override {
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) return EntryKind::Missing;
    return S_ISREG(status.st_mode) ? EntryKind::OrdinaryFile : EntryKind::Other;
  }

  Result<FileHandle> OpenExisting(const std::string& name, ChannelAccess access) override {
    // Not blocking: a FIFO of the name would otherwise wait for a writer.
    const int descriptor =
        open(name.c_str(), OpenFlags(access) | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return LastSystemError(SystemCall::Open);
    const int failure = FailureOfOrdinaryFile(descriptor);
    if (failure != 0) {
      close(descriptor);
      return SystemErrorFor(failure, SystemCall::Open);
    }
    return FileHandle{descriptor};
  }

  Result<FileHandle> CreateExclusive(const std::string& name) override {
    // Exclusive and not following links: a file or link already there is
    // refused, never written through.
    const int descriptor =
        open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) return LastSystemError(SystemCall::Create);
    return FileHandle{descriptor};
  }

  Result<std::size_t> ReadAt(FileHandle file, std::span<std::byte> into,
                             std::int64_t offset) override {
    ssize_t got = 0;
    do {
      got = pread(file.value, into.data(), into.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return LastSystemError(SystemCall::Read);
    return static_cast<std::size_t>(got);
  }

  Result<std::size_t> WriteAt(FileHandle file, std::span<const std::byte> bytes,
                              std::int64_t offset) override {
    ssize_t put = 0;
    do {
      put = pwrite(file.value, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    } while (put < 0 && errno == EINTR);
    if (put < 0) return LastSystemError(SystemCall::Write);
    return static_cast<std::size_t>(put);
  }

  Status SetModified(FileHandle file, std::optional<std::time_t> when) override {
    // Both times, as touch does: some file systems (exFAT and FAT through
    // FUSE) answer a request that leaves the access time out as done, and
    // change nothing. "Now" for both needs only the right to write.
    const timespec at = when ? timespec{*when, 0} : timespec{0, UTIME_NOW};
    const timespec times[2] = {at, at};
    return StatusOf(futimens(file.value, times), SystemCall::SetModified);
  }

  Result<std::time_t> ReadModified(FileHandle file) override {
    struct stat status {};
    if (fstat(file.value, &status) != 0) return LastSystemError(SystemCall::ReadModified);
    return status.st_mtime;
  }

  Status SetModifiedByName(const std::string& name, std::time_t when) override {
    const timespec times[2] = {{when, 0}, {when, 0}};
    return StatusOf(utimensat(AT_FDCWD, name.c_str(), times, 0), SystemCall::SetModifiedByName);
  }

  Result<std::time_t> ReadModifiedByName(const std::string& name) override {
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) return LastSystemError(SystemCall::ReadModifiedByName);
    return status.st_mtime;
  }

  Status Sync(FileHandle file) override { return StatusOf(fsync(file.value), SystemCall::Sync); }

  Status Close(FileHandle file) override {
    // The descriptor is gone after an interrupted close too; a written
    // file's data was synced before, so nothing is lost by not retrying.
    if (close(file.value) != 0 && errno != EINTR) return LastSystemError(SystemCall::Close);
    return {};
  }

  Status Rename(const std::string& from, const std::string& to) override {
    const int failure = posix::RenameWithoutReplacing(from.c_str(), to.c_str());
    if (failure == 0) return {};
    SystemError error = SystemErrorFor(failure, SystemCall::Rename);
    error.name_taken = failure == EEXIST;
    return error;
  }

  Status Remove(const std::string& name) override {
    return StatusOf(unlink(name.c_str()), SystemCall::Remove);
  }

  Status SyncFolder(const std::string& entry) override {
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == EACCES) return SyncFileSystemOf(entry);
    if (folder < 0) return LastSystemError(SystemCall::SyncFolder);
    Status synced;
    // A file system that cannot sync a folder says EINVAL; the rename then
    // rests on its own guarantees, which is no failure of ours.
    if (fsync(folder) != 0 && errno != EINVAL) synced = LastSystemError(SystemCall::SyncFolder);
    close(folder);
    return synced;
  }

  Result<FileHandle> ClaimFolder() override {
    // An advisory lock on the folder itself, which exists already, so no
    // lock file is made that a killed run could leave behind: the lock goes
    // with the descriptor, and the descriptor with the process.
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) return Locked(folder, SystemCall::ClaimFolder);
#ifdef O_PATH
    // A folder that may be searched but not listed cannot be opened to be
    // locked. The run goes on unguarded here, as where nothing can lock;
    // the claim of the archive, which needs no right to the folder, still
    // keeps two runs apart. The descriptor needs no right to read.
    if (errno == EACCES) {
      const int unreadable = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (unreadable >= 0) return FileHandle{unreadable};
    }
#endif
    return LastSystemError(SystemCall::ClaimFolder);
  }

  Result<FileHandle> ClaimFile(FileHandle file) override {
    // A descriptor of its own for the lock, sharing the open file, so that
    // the lock outlives the channel's close.
    const int claim = fcntl(file.value, F_DUPFD_CLOEXEC, 0);
    if (claim < 0) return LastSystemError(SystemCall::ClaimFile);
    return Locked(claim, SystemCall::ClaimFile);
  }

 private:
  // A folder that may not be read cannot be opened to be synced: the whole
  // file system of `entry` is, which takes its entries with it.
  static Status SyncFileSystemOf(const std::string& entry) {
    const int file = open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return LastSystemError(SystemCall::SyncFolder);
    Status synced;
    if (syncfs(file) != 0) synced = LastSystemError(SystemCall::SyncFolder);
    close(file);
    return synced;
  }

  // `descriptor` locked for the run, or the failure of `call` (the
  // descriptor closed then). flock's locks belong to the open file, so a
  // second claim of this very process is refused as well; fcntl's belong
  // to the process and serve only where flock is missing. A file system
  // that cannot lock at all leaves the run unguarded, as it would be
  // without the claim; the descriptor is kept all the same, so the claim's
  // close is the same request everywhere.
  static Result<FileHandle> Locked(int descriptor, SystemCall call) {
    const int failure = LockWithoutWaiting(descriptor);
    if (failure == 0 || CannotLock(failure)) return FileHandle{descriptor};
    close(descriptor);
    // Held elsewhere, whichever errno the lock says it with: the lock
    // violation of a lock that would block.
    const bool held = failure == EWOULDBLOCK || failure == EAGAIN || failure == EACCES;
    return SystemErrorFor(held ? EWOULDBLOCK : failure, call);
  }

  // 0, or the errno of the refused lock.
  static int LockWithoutWaiting(int descriptor) {
#ifdef LOCK_NB
    int result = 0;
    do {
      result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
#else
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int result = fcntl(descriptor, F_SETLK, &whole);
#endif
    return result == 0 ? 0 : errno;
  }

  // The lock's own refusals that say locking is not to be had here (a
  // read-only descriptor, which fcntl's write lock refuses).
  static bool CannotLock(int failure) {
    return failure == ENOLCK || failure == EOPNOTSUPP || failure == ENOTSUP || failure == EINVAL ||
           failure == ENOSYS
#ifndef LOCK_NB
           || failure == EBADF
#endif
        ;
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewPlatformFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace tileswap::files
