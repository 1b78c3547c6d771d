/*
 * Gives end-to-end tests controlled file systems on Linux. WhyMountsAreUnavailable moves the
 * process into a private mount namespace once, and reports why that failed. Mount makes a
 * size-limited tmpfs or a read-only bind view, and detaches it when destroyed. Mounts belong after
 * a nullopt answer, or they would reach the shared namespace. Mount keeps its failures, while
 * FillLeaving throws.
 */
#include "end_to_end/private_mount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tileswap::end_to_end {

namespace {

// errno must be read right after the failing call.
std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> WhyMountsAreUnavailable() {
  // The static lambda runs once; later calls return the cached answer.
  static const std::optional<std::string> reason = []() -> std::optional<std::string> {
    if (::unshare(CLONE_NEWNS) != 0) return Reason("cannot enter a mount namespace of its own");
    // Mounts made here must not reach the machine's own namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return Reason("cannot make the mounts private");
    }
    return std::nullopt;
  }();
  return reason;
}

Mount Mount::MemoryDisk(const std::filesystem::path& target, std::size_t bytes) {
  Mount mount(target);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tileswap-test", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
      0) {
    mount.failure_ = Reason("cannot mount a memory disk");
  } else {
    // Only set on success, so the destructor never unmounts a failed mount.
    mount.mounted_ = true;
  }
  return mount;
}

Mount Mount::ReadOnlyView(const std::filesystem::path& target) {
  Mount mount(target);
  if (::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    mount.failure_ = Reason("cannot bind the folder");
    return mount;
  }
  // Set before the remount, so the bind is detached even if that fails.
  mount.mounted_ = true;
  if (::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    mount.failure_ = Reason("cannot make the folder read-only");
  }
  return mount;
}

Mount::Mount(Mount&& other) noexcept
    : target_(std::move(other.target_)),
      mounted_(std::exchange(other.mounted_, false)),
      failure_(std::move(other.failure_)) {}

Mount::~Mount() {
  if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
}

void FillLeaving(const std::filesystem::path& folder, const std::string& name,
                 std::size_t bytes_left) {
  const std::string path = (folder / name).string();
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) throw std::runtime_error(Reason("cannot create " + name));
  const std::vector<char> chunk(1 << 20, 'f');
  off_t size = 0;
  for (;;) {
    const ssize_t put = ::write(file, chunk.data(), chunk.size());
    // The loop stops once the disk refuses more.
    if (put <= 0) break;
    size += put;
  }
  // Give back what is to be left free, rounded to the disk's blocks.
  if (::ftruncate(file, size - static_cast<off_t>(bytes_left)) != 0 || ::fsync(file) != 0) {
    ::close(file);
    throw std::runtime_error(Reason("cannot shorten " + name));
  }
  ::close(file);
}

}  // namespace tileswap::end_to_end
