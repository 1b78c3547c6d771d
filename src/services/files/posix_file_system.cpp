// The file system seam on POSIX: the current folder through file
// descriptors, every failure translated from errno into the program's
// error number.
#include <dirent.h>
#include <fcntl.h>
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
};

}  // namespace

std::unique_ptr<FileSystem> NewPlatformFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace tileswap::files
