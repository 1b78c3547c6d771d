// A real folder under test on POSIX: FIFOs and links can be made, and a
// file-size limit on the process makes a full disk for the files it grows.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "real_folder.h"

namespace tileswap::testing {

namespace {

std::optional<std::string> Failed(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

class PosixRealFolder final : public RealFolder {
 public:
  ~PosixRealFolder() override {
    if (saved_limit_) setrlimit(RLIMIT_FSIZE, &*saved_limit_);
  }

  std::optional<std::string> PutFifo(const std::string& name) override {
    if (mkfifo(name.c_str(), 0666) != 0) return Failed("mkfifo");
    return std::nullopt;
  }

  std::optional<std::string> PutLink(const std::string& name, const std::string& target) override {
    if (symlink(target.c_str(), name.c_str()) != 0) return Failed("symlink");
    return std::nullopt;
  }

  // The file system ignores SIGXFSZ, so a write beyond the limit is cut
  // short, and one wholly beyond it fails (EFBIG), as on a full disk. The
  // limit is the process's: it holds for new files, and goes with this
  // folder.
  std::optional<std::string> LimitRoom(std::size_t bytes) override {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return Failed("getrlimit");
    if (!saved_limit_) saved_limit_ = limit;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return Failed("setrlimit");
    return std::nullopt;
  }

 private:
  std::optional<rlimit> saved_limit_;
};

}  // namespace

std::unique_ptr<FolderUnderTest> NewRealFolderUnderTest() {
  return std::make_unique<PosixRealFolder>();
}

}  // namespace tileswap::testing
