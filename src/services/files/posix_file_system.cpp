// The file system seam on POSIX: the current folder through file
// descriptors, every failure translated from errno into the program's
// error number.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "services/fatal/run_end.h"
#include "services/files/file_system.h"
#include "services/files/posix_rename.h"
#include "services/files/system_errors.h"

namespace tileswap::files {

namespace {

// The failure of the `call` that just set errno: its number and the
// system's words.
struct Failure {
  int number;
  std::string message;
};

Failure FailureOf(int code, SystemCall call) {
  return {ErrorNumberFor(code, call), SystemMessageFor(code)};
}

Failure LastFailure(SystemCall call) {
  return FailureOf(errno, call);
}

template <typename T>
SystemResult<T> Failed(const Failure& failure) {
  return {std::nullopt, failure.number, failure.message};
}

template <typename T>
SystemResult<T> Failed(SystemCall call) {
  return Failed<T>(LastFailure(call));
}

SystemStatus StatusOf(const Failure& failure, bool name_taken = false) {
  return {failure.number, name_taken, failure.message};
}

SystemStatus StatusOf(int result, SystemCall call) {
  return result == 0 ? SystemStatus{} : StatusOf(LastFailure(call));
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

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem() {
    // A file grown beyond the process's size limit must fail the write (as
    // a full disk), not kill the run with a signal.
    std::signal(SIGXFSZ, SIG_IGN);
  }

  SystemResult<std::vector<std::string>> ListFolder() override {
    DIR* folder = opendir(".");
    if (folder == nullptr) return Failed<std::vector<std::string>>(SystemCall::ListFolder);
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
    if (failure != 0)
      return Failed<std::vector<std::string>>(FailureOf(failure, SystemCall::ListFolder));
    return {std::move(names), 0};
  }

  EntryKind Probe(const std::string& name) override {
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) return EntryKind::Missing;
    return S_ISREG(status.st_mode) ? EntryKind::OrdinaryFile : EntryKind::Other;
  }

  SystemResult<FileHandle> OpenExisting(const std::string& name, ChannelAccess access) override {
    // Not blocking: a FIFO of the name would otherwise wait for a writer.
    const int descriptor =
        open(name.c_str(), OpenFlags(access) | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return Failed<FileHandle>(SystemCall::Open);
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
      const Failure failure = LastFailure(SystemCall::Open);
      close(descriptor);
      return Failed<FileHandle>(failure);
    }
    if (!S_ISREG(status.st_mode)) {
      close(descriptor);
      return {std::nullopt, error::kAccessDenied};
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const Failure failure = LastFailure(SystemCall::Open);
      close(descriptor);
      return Failed<FileHandle>(failure);
    }
    return {FileHandle{descriptor}, 0};
  }

  SystemResult<FileHandle> CreateExclusive(const std::string& name) override {
    // Exclusive and not following links: a file or link already there is
    // refused, never written through.
    const int descriptor =
        open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) return Failed<FileHandle>(SystemCall::Create);
    return {FileHandle{descriptor}, 0};
  }

  SystemResult<std::size_t> ReadAt(FileHandle file, std::span<std::byte> into,
                                   std::int64_t offset) override {
    ssize_t got = 0;
    do {
      got = pread(file.value, into.data(), into.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return Failed<std::size_t>(SystemCall::Read);
    return {static_cast<std::size_t>(got), 0};
  }

  SystemResult<std::size_t> WriteAt(FileHandle file, std::span<const std::byte> bytes,
                                    std::int64_t offset) override {
    ssize_t put = 0;
    do {
      put = pwrite(file.value, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    } while (put < 0 && errno == EINTR);
    if (put < 0) return Failed<std::size_t>(SystemCall::Write);
    return {static_cast<std::size_t>(put), 0};
  }

  SystemStatus SetModified(FileHandle file, std::optional<std::time_t> when) override {
    timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    if (when) {
      times[1].tv_sec = *when;
    } else {
      times[1].tv_nsec = UTIME_NOW;
    }
    return StatusOf(futimens(file.value, times), SystemCall::SetModified);
  }

  SystemStatus Sync(FileHandle file) override {
    return StatusOf(fsync(file.value), SystemCall::Sync);
  }

  SystemStatus Close(FileHandle file) override {
    // The descriptor is gone after an interrupted close too; a written
    // file's data was synced before, so nothing is lost by not retrying.
    if (close(file.value) != 0 && errno != EINTR) return StatusOf(LastFailure(SystemCall::Close));
    return {};
  }

  SystemStatus Rename(const std::string& from, const std::string& to) override {
    const int failure = posix::RenameWithoutReplacing(from.c_str(), to.c_str());
    if (failure == 0) return {};
    return StatusOf(FailureOf(failure, SystemCall::Rename), failure == EEXIST);
  }

  SystemStatus Remove(const std::string& name) override {
    return StatusOf(unlink(name.c_str()), SystemCall::Remove);
  }

  SystemStatus SyncFolder() override {
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return StatusOf(LastFailure(SystemCall::SyncFolder));
    SystemStatus synced{};
    // A file system that cannot sync a folder says EINVAL; the rename then
    // rests on its own guarantees, which is no failure of ours.
    if (fsync(folder) != 0 && errno != EINVAL)
      synced = StatusOf(LastFailure(SystemCall::SyncFolder));
    close(folder);
    return synced;
  }

  SystemResult<FileHandle> ClaimFolder() override {
    // An advisory lock on the folder itself, which exists already, so no
    // lock file is made that a killed run could leave behind: the lock goes
    // with the descriptor, and the descriptor with the process. flock
    // locks belong to the open descriptor, so a second claim of this very
    // process is refused as well; fcntl's locks belong to the process and
    // serve only where flock is missing.
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return Failed<FileHandle>(SystemCall::ClaimFolder);
    const int failure = LockWithoutWaiting(folder);
    // A file system that cannot lock at all leaves the run unguarded, as
    // it would be without the claim; the descriptor is kept all the same,
    // so the claim's close is the same request everywhere.
    if (failure == 0 || CannotLock(failure)) return {FileHandle{folder}, 0};
    close(folder);
    // Held elsewhere: the lock violation, whatever errno says it with.
    if (failure == EWOULDBLOCK || failure == EAGAIN || failure == EACCES) {
      return {std::nullopt, error::kWriteProtectedOrLocked};
    }
    return Failed<FileHandle>(FailureOf(failure, SystemCall::ClaimFolder));
  }

 private:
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
  // folder's descriptor is read-only, which fcntl's write lock refuses).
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
